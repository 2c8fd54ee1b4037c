#include "sheets/PropertySheets.h"

#include "shell/KestrelmondeView.h"

namespace km {

namespace {

ViewSheet* MakeSheet(SheetKind kind, ModelObject* object, KestrelmondeDoc& document, KestrelmondeView& view) {
    (void)object;
    (void)document;
    (void)view;
    switch (kind) {
    default: return nullptr;
    }
}

}  // namespace

void InstallPropertySheets() { KestrelmondeView::SetSheetFactory(MakeSheet); }

}  // namespace km
