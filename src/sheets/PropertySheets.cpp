#include "sheets/PropertySheets.h"

#include "model/Story.h"
#include "sheets/StoryPropSheet.h"
#include "shell/KestrelmondeView.h"

namespace km {

namespace {

ViewSheet* MakeSheet(SheetKind kind, ModelObject* object, KestrelmondeDoc& document, KestrelmondeView& view) {
    (void)view;
    switch (kind) {
    case SheetKind::Story: return new StoryPropSheet(document, *static_cast<Story*>(object));
    default: return nullptr;
    }
}

}  // namespace

void InstallPropertySheets() { KestrelmondeView::SetSheetFactory(MakeSheet); }

}  // namespace km
