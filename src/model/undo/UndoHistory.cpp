#include "model/UndoHistory.h"

#include <algorithm>
#include <future>
#include <new>
#include <system_error>

#include "core/Digests.h"
#include "model/Project.h"
#include "model/undo/BinaryDelta.h"
#include "model/undo/SyncState.h"
#include "model/undo/UndoObjects.h"
#include "model/undo/UndoStep.h"
#include "platform/MemoryPages.h"

namespace km {

namespace {

// The largest image whose buffers an open prepares. A project's image runs
// far beyond this only where a value of hundreds of MiB (a pasted log)
// dominates it: two buffers of its size, asked for at once, made such an
// open hold four times the value where the read itself holds three. Its
// first step asks for room as any step does.
constexpr size_t kMaxPreparedImageBytes = size_t{256} << 20;

std::string ImageMd5(const std::vector<uint8_t>& image) {
    return image.empty() ? Md5Hex(std::string()) : Md5Hex(image.data(), image.size());
}

int32_t InverseAction(int32_t action) {
    if (action == UndoBringsChild)
        return UndoRemovesChild;
    if (action == UndoRemovesChild)
        return UndoBringsChild;
    return action;
}

bool IsKnownKind(int32_t kind) {
    return kind >= static_cast<int32_t>(SnapshotKind::Task) &&
           kind <= static_cast<int32_t>(SnapshotKind::Project);
}

struct LastActiveIndices {
    explicit LastActiveIndices(const Project& project)
        : task(project.taskLastActiveIndex),
          story(project.storyLastActiveIndex),
          iteration(project.iterationLastActiveIndex),
          project(project.projectLastActiveIndex) {}
    explicit LastActiveIndices(const UndoRecord& record)
        : task(record.taskLastActiveIndex),
          story(record.storyLastActiveIndex),
          iteration(record.iterationLastActiveIndex),
          project(record.projectLastActiveIndex) {}
    void ApplyTo(Project& target) const {
        target.taskLastActiveIndex = task;
        target.storyLastActiveIndex = story;
        target.iterationLastActiveIndex = iteration;
        target.projectLastActiveIndex = project;
    }
    int32_t task, story, iteration, project;
};

// The object as its step knew it, for the image that is compared with the
// step's: the record's last-active tabs (a project image holds them), its
// state against the saved copy (a save since changes only that) and where
// the project was stored (a Save As or the server's revision moves it)
// stand in for the present ones, which are kept to be put back.
class StepStandIn {
public:
    StepStandIn(const UndoRecord& record, SnapshotKind kind, ModelObject& object, Project& project)
        : kind_(kind), object_(object), project_(project), before_(project) {
        LastActiveIndices(record).ApplyTo(project);
        savedSince_ = record.measuredAgainstEarlierCopy || CaptureSyncState(kind, object) != record.syncState;
        if (savedSince_) {
            saved_ = CaptureSyncState(kind, object, true);
            RestoreSyncState(kind, object, record.syncState);
        }
        storage_ = CaptureStorage(kind, object);
        movedSince_ = storage_ != record.storage;
        if (movedSince_)
            RestoreStorage(kind, object, record.storage);
    }
    bool SavedSince() const { return savedSince_; }
    const SyncState& Saved() const { return saved_; }
    bool MovedSince() const { return movedSince_; }
    // Whether the object, read from an image, says the project is stored
    // elsewhere than it is now: an image taken under a stand-in holds
    // where the project was then, and so does a step made from it.
    bool StoredElsewhere() const { return CaptureStorage(kind_, object_) != storage_; }
    // The project stays where it is now.
    void PutBackStorage() const {
        if (movedSince_ || StoredElsewhere())
            RestoreStorage(kind_, object_, storage_);
    }
    void PutBackAll() const {
        if (savedSince_)
            RestoreSyncState(kind_, object_, saved_);
        PutBackStorage();
        before_.ApplyTo(project_);
    }

private:
    SnapshotKind kind_;
    ModelObject& object_;
    Project& project_;
    LastActiveIndices before_;
    bool savedSince_ = false;
    SyncState saved_;
    ProjectStorage storage_;
    bool movedSince_ = false;
};

}  // namespace

// ---- Images ----

bool UndoHistory::SaveSnapshot(std::vector<uint8_t>& bytes, SnapshotKind kind, ModelObject& object) {
    return SaveSnapshot(bytes, kind, object, nullptr);
}

bool UndoHistory::SaveSnapshot(std::vector<uint8_t>& bytes, SnapshotKind kind, ModelObject& object,
                               std::vector<StorySpan>* storySpans) {
    try {
        // The tree's selection changes with every click; an image that held
        // it would stop matching its step at once.
        if (kind == SnapshotKind::Project) {
            if (auto* project = dynamic_cast<Project*>(&object))
                project->selectedNode.clear();
        }
        SnapshotOptions options = kUndoImageOptions;
        options.storySpans = storySpans;
        return SaveSnapshotImage(kind, object, bytes, options);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool UndoHistory::LoadSnapshot(SnapshotKind kind, ModelObject& object, std::span<const uint8_t> bytes) {
    ImageChanges changes;
    return LoadSnapshot(kind, object, bytes, changes);
}

bool UndoHistory::LoadSnapshot(SnapshotKind kind, ModelObject& object, std::span<const uint8_t> bytes,
                               ImageChanges& changes) {
    return LoadSnapshot(kind, object, bytes, changes, nullptr);
}

bool UndoHistory::LoadSnapshot(SnapshotKind kind, ModelObject& object, std::span<const uint8_t> bytes,
                               ImageChanges& changes, StoryReuse* storyReuse) {
    try {
        return ReadImageInPlace(kind, object, bytes, changes, storyReuse);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool UndoHistory::TakeTaskSnapshot(Task& task) {
    return SaveSnapshot(snapshot, SnapshotKind::Task, task);
}

bool UndoHistory::TakeStorySnapshot(Story& story) {
    return SaveSnapshot(snapshot, SnapshotKind::Story, story);
}

bool UndoHistory::TakeIterationSnapshot(Iteration& iteration) {
    return SaveSnapshot(snapshot, SnapshotKind::Iteration, iteration);
}

bool UndoHistory::TakeProjectSnapshot(Project& project) {
    return SaveSnapshot(snapshot, SnapshotKind::Project, project);
}

void UndoHistory::PrepareImageBuffers(Project& project) {
    try {
        const size_t size = MeasureSnapshotImage(project, kUndoImageOptions);
        if (size == 0 || size > kMaxPreparedImageBytes)
            return;
        // The first step's images are this one give or take an edit; one
        // that outgrows the room gets a buffer with an eighth to spare, as
        // any image does. Each of these buffers is a fifth of the open's
        // memory: room to spare here is held by every open.
        const size_t room = size + size / 32;
        for (std::vector<uint8_t>* buffer : {&snapshot, &work}) {
            if (buffer->capacity() >= room)
                continue;
            std::vector<uint8_t> fresh;
            fresh.reserve(room);
            PreparePagesForWriting(fresh.data(), fresh.capacity());
            buffer->swap(fresh);
        }
        // No spare beside them: at a user's pace the Undo after the step
        // writes into the step's image, which its digest has let go by
        // then (TakeLastImageAsRoom), so a spare made here would only be
        // let go unused, after being the open's high-water mark. Steps
        // that come faster than their digests keep one from then on.
    } catch (const std::bad_alloc&) {
        // Only room ahead: the step that needs it asks again.
    }
}

// ---- Recording ----

bool UndoHistory::RecordTaskChange(Task& task, int32_t pageIndex, bool toRedo, bool clearRedo, int32_t action,
                                   const Guid& childGuid) {
    return RecordObject(SnapshotKind::Task, task, pageIndex, toRedo, clearRedo, action, childGuid);
}

bool UndoHistory::RecordStoryChange(Story& story, int32_t pageIndex, bool toRedo, bool clearRedo,
                                    int32_t action, const Guid& childGuid) {
    return RecordObject(SnapshotKind::Story, story, pageIndex, toRedo, clearRedo, action, childGuid);
}

bool UndoHistory::RecordIterationChange(Iteration& iteration, int32_t pageIndex, bool toRedo, bool clearRedo,
                                        int32_t action, const Guid& childGuid) {
    return RecordObject(SnapshotKind::Iteration, iteration, pageIndex, toRedo, clearRedo, action, childGuid);
}

bool UndoHistory::RecordProjectChange(Project& project, int32_t pageIndex, bool toRedo, bool clearRedo,
                                      int32_t action, const Guid& childGuid) {
    return RecordObject(SnapshotKind::Project, project, pageIndex, toRedo, clearRedo, action, childGuid);
}

bool UndoHistory::RecordObject(SnapshotKind kind, ModelObject& object, int32_t pageIndex, bool toRedo,
                               bool clearRedo, int32_t action, const Guid& childGuid, bool imageMade) {
    std::string iterationName, storyId;
    int32_t taskNumber = -1;
    Project* project = nullptr;
    if (!GetUndoObjectPath(kind, object, iterationName, storyId, taskNumber, project))
        return false;
    return RecordWork(iterationName, storyId, taskNumber, kind, object, pageIndex, toRedo, clearRedo, action,
                      childGuid, *project, imageMade);
}

bool UndoHistory::RecordChange(const std::string& iterationName, const std::string& storyId,
                               int32_t taskNumber, SnapshotKind kind, ModelObject& object, int32_t pageIndex,
                               bool toRedo, bool clearRedo, int32_t action, const Guid& childGuid,
                               Project& project) {
    return RecordWork(iterationName, storyId, taskNumber, kind, object, pageIndex, toRedo, clearRedo, action,
                      childGuid, project, false);
}

bool UndoHistory::RecordWork(const std::string& iterationName, const std::string& storyId, int32_t taskNumber,
                             SnapshotKind kind, ModelObject& object, int32_t pageIndex, bool toRedo,
                             bool clearRedo, int32_t action, const Guid& childGuid, Project& project,
                             bool imageMade) {
    try {
        UndoRecord record;
        if (!GetUndoObjectGuid(kind, object, record.objectGuid))
            return false;
        // The image after the edit is about as large as the one before
        // it: room for it spares the buffer its measuring pass, or its
        // growth step by step when it held a smaller object's image; the
        // room comes from a buffer an earlier image left where there is one.
        if (!imageMade) {
            if (work.capacity() < snapshot.size())
                TakeLastImageAsRoom();
            buffers_.Refill(work, snapshot.size());
        }
        if (!imageMade && !SaveSnapshot(work, kind, object))
            return false;
        // Both only read: the state walks the objects while the delta
        // compares the two images, and neither waits for the other.
        const auto capture = [&] { return CaptureSyncState(kind, object); };
        std::future<SyncState> syncState;
        try {
            syncState = std::async(std::launch::async, capture);
        } catch (const std::system_error&) {
            syncState = std::async(std::launch::deferred, capture);  // no thread: after the delta
        }
        const bool patched = MakeBinaryPatch(work, snapshot, record.patch);
        record.syncState = syncState.get();
        record.storage = CaptureStorage(kind, object);
        if (!patched)
            return false;
        record.iterationName = iterationName;
        record.storyId = storyId;
        record.taskNumber = taskNumber;
        record.kind = static_cast<int32_t>(kind);
        record.pageIndex = pageIndex;
        record.action = action;
        record.childGuid = childGuid;
        record.taskLastActiveIndex = project.taskLastActiveIndex;
        record.storyLastActiveIndex = project.storyLastActiveIndex;
        record.iterationLastActiveIndex = project.iterationLastActiveIndex;
        record.projectLastActiveIndex = project.projectLastActiveIndex;
        record.imageLength = work.size();
        auto image = buffers_.Share(std::move(work));
        work = {};
        // The image before this one is the room of the next step's: held
        // beside it until then, it would only add a third image.
        lastImage_ = std::move(image);
        retiredDigest_ = std::move(lastDigest_);
        lastDigest_ = ImageDigest::Start(lastImage_);
        record.imageMd5 = lastDigest_;
        // Cleared only now, so that a step that could not be made leaves
        // the stacks as they were.
        if (clearRedo)
            ClearRedo();
        Stack(toRedo).push_back(std::move(record));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// ---- Undo and redo ----

ModelObject* UndoHistory::PeekTop(bool redo, Project& project, SnapshotKind& kind) {
    const auto& stack = Stack(redo);
    if (stack.empty() || !IsKnownKind(stack.back().kind))
        return nullptr;
    const UndoRecord& record = stack.back();
    kind = static_cast<SnapshotKind>(record.kind);
    return FindUndoObject(project, kind, record.objectGuid, record.iterationName, record.storyId,
                          record.taskNumber);
}

bool UndoHistory::TopStepApplies(bool redo, Project& project) {
    const auto& stack = Stack(redo);
    if (stack.empty())
        return true;
    const UndoRecord& record = stack.back();
    SnapshotKind kind{};
    ModelObject* object = PeekTop(redo, project, kind);
    if (!object)
        return false;
    // Taken as Apply takes it, and everything put back after it.
    const auto selectedNode = project.selectedNode;
    const StepStandIn standIn(record, kind, *object, project);
    std::vector<uint8_t> image;
    const bool made = SaveSnapshot(image, kind, *object);
    standIn.PutBackAll();
    project.selectedNode = selectedNode;
    return made && ImageMatches(image, record);
}

UndoApplyOutcome UndoHistory::Apply(bool redo, Project& project, int32_t& pageIndex, int32_t& action,
                                    Guid& childGuid) {
    auto& stack = Stack(redo);
    if (stack.empty())
        return {};
    // The other stack receives the inverse step; this one stays untouched
    // until the end, so the reference holds.
    const UndoRecord& record = stack.back();
    if (!IsKnownKind(record.kind))
        return Refuse();
    const SnapshotKind kind = static_cast<SnapshotKind>(record.kind);
    ModelObject* object = FindUndoObject(project, kind, record.objectGuid, record.iterationName,
                                         record.storyId, record.taskNumber);
    if (!object)
        return Refuse();

    const StepStandIn standIn(record, kind, *object, project);
    // Where the present stories lie in their image: those the patch leaves
    // byte for byte stay as they are instead of being read anew.
    std::vector<StorySpan> storySpans;
    if (!SaveSnapshot(snapshot, kind, *object, &storySpans)) {
        standIn.PutBackAll();
        return {};
    }
    if (!ImageMatches(snapshot, record)) {
        standIn.PutBackAll();
        return Refuse();
    }
    ImageChanges changes;
    StoryReuse storyReuse(snapshot, std::move(storySpans));
    const auto patchedLength = static_cast<size_t>(std::max<int64_t>(record.patch.NewLength(), 0));
    // Compared already: the last image's buffer takes the patched one.
    if (work.capacity() < patchedLength)
        TakeLastImageAsRoom();
    buffers_.Refill(work, patchedLength);
    if (!ApplyBinaryPatch(work, snapshot, record.patch) ||
        !LoadSnapshot(kind, *object, work, changes, &storyReuse)) {
        standIn.PutBackAll();
        return {};
    }
    // The image put back the state the objects had when it was taken; what
    // the step changed now differs from that. While no state moved, the
    // object is what the patched image says (an image read back writes the
    // same bytes), so the inverse step is made from it without another
    // image.
    bool imageMade = false;
    if (standIn.SavedSince())
        ReconcileSyncState(kind, *object, standIn.Saved(), changes.changed);
    else
        imageMade = !MarkChangedModified(changes.changed);
    if (standIn.MovedSince() || standIn.StoredElsewhere()) {
        standIn.PutBackStorage();
        imageMade = false;
    }

    const int32_t page = record.pageIndex;
    const int32_t recordAction = record.action;
    const Guid child = record.childGuid;
    if (!RecordObject(kind, *object, page, !redo, false, InverseAction(recordAction), child, imageMade)) {
        // Without its inverse the step could not be taken back: put the
        // object back as it was.
        LoadSnapshot(kind, *object, snapshot);
        standIn.PutBackAll();
        return {};
    }
    // Applied as after a save, the step left in its inverse's image of the
    // objects before it the state it was made with (put there to compare),
    // not the one they had: applied from that image, the inverse would put
    // back marks of an earlier copy and drop a deletion named since. It is
    // applied as after a save too.
    if (standIn.SavedSince())
        Stack(!redo).back().measuredAgainstEarlierCopy = true;
    stack.pop_back();
    lastApplied_ = std::move(changes);
    pageIndex = page;
    action = recordAction;
    childGuid = child;
    return {UndoApplyOutcome::Applied};
}

void UndoHistory::MeasureAgainstNewCopy() {
    for (auto* stack : {&undoStack, &redoStack}) {
        for (UndoRecord& record : *stack)
            record.measuredAgainstEarlierCopy = true;
    }
}

// The last image becomes room for the next once nothing needs its bytes
// (the step that replaces it is being made, or an Apply has compared the
// present image with it) and its digest has let it go: at a user's pace
// the history so holds two images between steps, the one before the edit
// and the last. A step that comes while the hash still runs takes the
// pool's spare instead, and the pool keeps one from then on, so that quick
// steps never wait for fresh memory; the next step that finds the last
// image free lets the spare go.
void UndoHistory::TakeLastImageAsRoom() {
    const bool free = lastImage_ && lastImage_.use_count() == 1;
    if (free) {
        work.swap(*lastImage_);
        lastImage_.reset();
    }
    buffers_.WantSpare(!free);
}

// The same bytes have the same digest: an image equal to the last one
// recorded is checked against that one's digest instead of being hashed.
bool UndoHistory::ImageMatches(const std::vector<uint8_t>& image, const UndoRecord& record) {
    if (image.size() != record.imageLength)
        return false;
    if (lastImage_ && image == *lastImage_) {
        if (record.imageMd5.SameAs(lastDigest_))
            return true;
        return lastDigest_.Hex() == record.imageMd5.Hex();
    }
    return ImageMd5(image) == record.imageMd5.Hex();
}

UndoApplyOutcome UndoHistory::Refuse() {
    ClearUndo();
    ClearRedo();
    return {UndoApplyOutcome::Refused};
}

void UndoHistory::HoldAddition(const Guid& child, std::unique_ptr<UndoStep> step) {
    TakeAddition(child);
    additions_.emplace_back(child, HeldStep(step.release(), [](UndoStep* held) { delete held; }));
}

std::unique_ptr<UndoStep> UndoHistory::TakeAddition(const Guid& child) {
    for (auto it = additions_.begin(); it != additions_.end(); ++it) {
        if (it->first == child) {
            std::unique_ptr<UndoStep> step(it->second.release());
            additions_.erase(it);
            return step;
        }
    }
    return nullptr;
}

}  // namespace km
