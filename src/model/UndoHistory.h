#pragma once
// The undo and redo stacks of a project. Every step keeps a binary delta
// between two images of the edited object (its snapshot-mode
// serialization): the image after the edit and the image before it.
//
// A step is applied only to the object it was made for (found by GUID)
// and only while that object's image is still the one the delta was made
// from; otherwise nothing is changed, both stacks are emptied and Apply
// says it refused the step, so that the caller tells the user it can no
// longer be undone. The history itself shows nothing.
//
// The stacks belong to the project; the operations that take, record and
// apply steps are defined with the undo code (model/undo), which links
// the binary format.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "model/ImageBufferPool.h"
#include "model/ImageDigest.h"
#include "model/SnapshotKind.h"
#include "model/SyncStateEntry.h"
#include "model/UndoPatch.h"
#include "platform/Guid.h"

namespace km {

class Iteration;
class ModelObject;
class Project;
class Story;
class StoryReuse;
class Task;
class UndoStep;
struct StorySpan;

enum UndoAction : int32_t {
    UndoChanged = 0,      // the object itself changed
    UndoBringsChild = 1,  // applying the step brings the child back
    UndoRemovesChild = 2  // applying the step removes the child
};

// What applying a step changed below (and including) its object. Kept
// objects keep their address; the others are new.
struct ImageChanges {
    // Kept objects whose own content differs (not their children's); the
    // project is always among them when it is the step's object.
    std::vector<ModelObject*> changed;
    // Objects that were not there before, each with everything below it.
    std::vector<ModelObject*> added;
    // Objects that are gone, each with everything below it, from a kept
    // parent. They are held here, so that whoever is told of the removal
    // may still find what showed them by their address; dropping the
    // changes frees them.
    struct Removal {
        ModelObject* parent;
        Guid guid;
        std::shared_ptr<ModelObject> object;
    };
    std::vector<Removal> removed;
};

// What an Apply did; true only when the step was applied.
struct UndoApplyOutcome {
    enum Result {
        Applied,  // the object holds its restored state, the inverse step is on the other stack
        Refused,  // the object is gone or changed since: both stacks are emptied
        Failed,   // an image could not be made or read back: nothing changed
    };
    Result result = Failed;

    explicit operator bool() const { return result == Applied; }
};

struct UndoRecord {
    std::string iterationName;
    std::string storyId;
    int32_t taskNumber = -1;
    int32_t kind = 0;  // SnapshotKind: 0 task, 1 story, 2 iteration, 3 project
    int32_t pageIndex = 0;
    PackedPatch patch;
    int32_t action = UndoChanged;
    Guid childGuid;
    int32_t taskLastActiveIndex = 0;
    int32_t storyLastActiveIndex = 0;
    int32_t iterationLastActiveIndex = 0;
    int32_t projectLastActiveIndex = 0;
    // The object the step belongs to and the image the patch applies to.
    Guid objectGuid;
    uint64_t imageLength = 0;
    ImageDigest imageMd5;
    // The object's state against the server copy when the step was made; a
    // save changes it, and the step still applies.
    SyncState syncState;
    // Where the project was stored when the step was made (project steps).
    ProjectStorage storage;
    // The copy the state is measured against has moved since the step was
    // made, although the objects' state may still equal `syncState`: the
    // state the step's images hold is no longer the objects' own, and the
    // step is applied as after a save.
    bool measuredAgainstEarlierCopy = false;
};

class UndoHistory {
public:
    static constexpr size_t kBufferReserve = 50000;

    UndoHistory();
    ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // The object's image before an edit; the matching Record call follows
    // the edit. False when the object cannot be serialized.
    bool TakeTaskSnapshot(Task& task);
    bool TakeStorySnapshot(Story& story);
    bool TakeIterationSnapshot(Iteration& iteration);
    bool TakeProjectSnapshot(Project& project);

    // Push the step from the last snapshot to the object as it is now onto
    // the undo stack (or the redo stack with toRedo). Pages and the tree
    // pass toRedo false and clearRedo true. False, with both stacks as they
    // were, when the object is not in a project or the step cannot be made.
    bool RecordTaskChange(Task& task, int32_t pageIndex, bool toRedo, bool clearRedo, int32_t action,
                          const Guid& childGuid);
    bool RecordStoryChange(Story& story, int32_t pageIndex, bool toRedo, bool clearRedo, int32_t action,
                           const Guid& childGuid);
    bool RecordIterationChange(Iteration& iteration, int32_t pageIndex, bool toRedo, bool clearRedo,
                               int32_t action, const Guid& childGuid);
    bool RecordProjectChange(Project& project, int32_t pageIndex, bool toRedo, bool clearRedo, int32_t action,
                             const Guid& childGuid);
    bool RecordChange(const std::string& iterationName, const std::string& storyId, int32_t taskNumber,
                      SnapshotKind kind, ModelObject& object, int32_t pageIndex, bool toRedo, bool clearRedo,
                      int32_t action, const Guid& childGuid, Project& project);

    // Undoes (redo false) or redoes the top step of its stack (an empty
    // stack fails). When applied, the outputs tell the caller which page to
    // show and which child node appears or disappears.
    UndoApplyOutcome Apply(bool redo, Project& project, int32_t& pageIndex, int32_t& action, Guid& childGuid);
    // What the last successful Apply changed. The caller that announces it
    // takes it, and with it the removed objects, which it then frees.
    const ImageChanges& LastApplied() const { return lastApplied_; }
    ImageChanges TakeLastApplied() { return std::exchange(lastApplied_, {}); }

    // The object of the top step and its kind; null for an empty stack, or
    // when the object is gone (Apply then refuses the step).
    ModelObject* PeekTop(bool redo, Project& project, SnapshotKind& kind);
    // Whether the top step of the stack would still apply: its object's
    // image now, taken as Apply takes it, is the one the step was made
    // from. Changes nothing; true for an empty stack.
    bool TopStepApplies(bool redo, Project& project);
    // A step held for an added child: its parent's image has the child
    // already, so the parent's top step does not apply until the child's
    // first apply.
    bool HoldsAdditions() const { return !additions_.empty(); }

    // Puts in place ahead the buffers that a step of the whole project
    // writes its images into (before the edit and after it; the Undo that
    // follows at a user's pace takes the second back), so that the first
    // step after an open costs what later ones do and the history holds
    // what it holds between steps: called where the wait does not show, on
    // the worker that opened the project. Only room: without memory it
    // does nothing.
    void PrepareImageBuffers(Project& project);

    // The copy the objects' state is measured against became another
    // while that state may have stayed as it was (a document going on from
    // its own upload, found stored later, marks only what differs from it):
    // every step is applied as after a save.
    void MeasureAgainstNewCopy();

    void ClearUndo();
    void ClearRedo();
    // Copies the stacks; steps held for added children and the image
    // buffers stay behind.
    void CopyFrom(const UndoHistory& source);

    // Steps of the tree's additions, held until the added child's first
    // apply (UndoStep::HoldUntilApplied). Taking a step back hands it over;
    // dropping the result drops the step (the child was deleted unapplied).
    void HoldAddition(const Guid& child, std::unique_ptr<UndoStep> step);
    std::unique_ptr<UndoStep> TakeAddition(const Guid& child);
    void DropAdditions();

    // An object's image, and the object read back from one. Loading reads
    // into a fresh object and puts its content in place only on success,
    // so a failed load leaves the object as it was.
    static bool SaveSnapshot(std::vector<uint8_t>& bytes, SnapshotKind kind, ModelObject& object);
    static bool LoadSnapshot(SnapshotKind kind, ModelObject& object, std::span<const uint8_t> bytes);
    static bool LoadSnapshot(SnapshotKind kind, ModelObject& object, std::span<const uint8_t> bytes,
                             ImageChanges& changes);
    // The same, noting where each story's record lies, and taking back the
    // present stories whose records are unchanged (model/binary/StoryReuse.h).
    static bool SaveSnapshot(std::vector<uint8_t>& bytes, SnapshotKind kind, ModelObject& object,
                             std::vector<StorySpan>* storySpans);
    static bool LoadSnapshot(SnapshotKind kind, ModelObject& object, std::span<const uint8_t> bytes,
                             ImageChanges& changes, StoryReuse* storyReuse);

    std::vector<uint8_t> snapshot;      // before the edit; in Apply the present image
    std::vector<uint8_t> work;          // after the edit; in Apply the patched image
    std::vector<UndoRecord> undoStack;  // top is the last element
    std::vector<UndoRecord> redoStack;

private:
    std::vector<UndoRecord>& Stack(bool redo) { return redo ? redoStack : undoStack; }
    // The steps are undo code (model/undo); holding them with their deleter
    // lets the objects drop them without knowing the type.
    using HeldStep = std::unique_ptr<UndoStep, void (*)(UndoStep*)>;
    std::vector<std::pair<Guid, HeldStep>> additions_;
    ImageChanges lastApplied_;
    // The image of the last step recorded (the object as it is after the
    // edit, or after the undo) and its digest, which may still be worked
    // out from it (the hash shares the image). The next Apply usually finds
    // the object as that image says and then needs no hash at all.
    std::shared_ptr<std::vector<uint8_t>> lastImage_;
    ImageDigest lastDigest_;
    // Where an image's buffer returns once its digest and the history let
    // it go, for the next image to be written into.
    ImageBufferPool buffers_;
    // The digest before it, kept a step longer: dropping the last copy of a
    // digest waits for its hash, and the step that held it goes just after
    // its inverse is recorded.
    ImageDigest retiredDigest_;
    // Whether `image` is the one the step was made from.
    bool ImageMatches(const std::vector<uint8_t>& image, const UndoRecord& record);
    void TakeLastImageAsRoom();
    // `work` holds the object's image already when `imageMade`.
    bool RecordObject(SnapshotKind kind, ModelObject& object, int32_t pageIndex, bool toRedo, bool clearRedo,
                      int32_t action, const Guid& childGuid, bool imageMade = false);
    bool RecordWork(const std::string& iterationName, const std::string& storyId, int32_t taskNumber,
                    SnapshotKind kind, ModelObject& object, int32_t pageIndex, bool toRedo, bool clearRedo,
                    int32_t action, const Guid& childGuid, Project& project, bool imageMade);
    UndoApplyOutcome Refuse();
};

}  // namespace km
