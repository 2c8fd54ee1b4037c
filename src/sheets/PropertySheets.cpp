/*
 * Registers with the view the factory that builds a property sheet for a selected object, and
 * installs the export title source. The factory casts the object according to the kind it is
 * given, so the kind and the object's type must match. Kinds that are not listed produce null.
 */
#include "sheets/PropertySheets.h"

#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/Task.h"
#include "sheets/ExportTitleSource.h"
#include "sheets/IterationPropSheet.h"
#include "sheets/ProjectPropSheet.h"
#include "sheets/StoryPropSheet.h"
#include "sheets/TaskPropSheet.h"
#include "shell/view/KestrelmondeView.h"

namespace km {

namespace {

ViewSheet* MakeSheet(SheetKind kind, ModelObject* object, KestrelmondeDoc& document, KestrelmondeView& view) {
    switch (kind) {
        // static_cast performs no check; a kind that disagrees with the object's real type is
        // undefined behaviour.
        case SheetKind::Project: return new ProjectPropSheet(document, *static_cast<Project*>(object), &view);
        case SheetKind::Iteration:
            return new IterationPropSheet(*static_cast<Iteration*>(object), document, &view);
        // The story sheet is the only one made without the view as its parent.
        case SheetKind::Story: return new StoryPropSheet(document, *static_cast<Story*>(object));
        case SheetKind::Task: return new TaskPropSheet(document, *static_cast<Task*>(object), &view);
        default: return nullptr;
    }
}

}  // namespace

void InstallPropertySheets() {
    // Replaces whatever factory the view held before.
    KestrelmondeView::SetSheetFactory(MakeSheet);
    InstallExportTitleSource();
}

}  // namespace km
