#pragma once
// One structural change of the project (a child added, removed, moved or
// copied) as one object, beside the document's apply transaction: made
// before the change, it takes the image of the container whose children
// change; after the change, one of its ends records the undo step, marks
// the document and announces what changed. The tree's commands change the
// project only through it.
//
//     StructureChange change(document, story);
//     ...remove the task...
//     change.Removed(taskGuid, wasNew, page);

#include <string>

#include "model/undo/UndoStep.h"
#include "platform/Guid.h"

namespace km {

class Iteration;
class KestrelmondeDoc;
class ModelObject;
class Project;
class Story;

class StructureChange {
public:
    StructureChange(KestrelmondeDoc& document, Project& container);
    StructureChange(KestrelmondeDoc& document, Iteration& container);
    StructureChange(KestrelmondeDoc& document, Story& container);
    ~StructureChange();
    StructureChange(const StructureChange&) = delete;
    StructureChange& operator=(const StructureChange&) = delete;

    // A child was added: the step waits for the child's first apply
    // (KestrelmondeDoc::ApplyChange takes it back), so that an addition
    // given up before it is applied leaves nothing to undo.
    void Added(ModelObject& child, const Guid& guid);
    // A child was removed: one never applied takes the held step of its
    // addition with it; any other is recorded so that undoing brings it
    // back on `page`.
    void Removed(const Guid& child, bool wasNew, int page);
    // The container's children were moved or copied: one change of the
    // container, which `childGuid` names in the undo list.
    void Rearranged(const Guid& childGuid);

private:
    void NormaliseContainer();

    KestrelmondeDoc& document_;
    UndoStep step_;
    // What the change was, for the undo guard at its end.
    std::string command_;
};

}  // namespace km
