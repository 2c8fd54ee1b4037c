#pragma once
// The record serializers of the binary project format behind the model's
// Serialize members. One context travels through a whole read or write.

#include <cstdint>

#include "model/binary/StoryReuse.h"
#include "platform/BinaryArchive.h"

namespace km {

class Iteration;
class Project;
class Resource;
class ResourceList;
class Story;
class Task;
class WorkTypeList;

struct BinaryContext {
    BinaryContext(BinaryArchive& archive, bool snapshot, int formatVersion, bool changed);

    bool Loading() const { return ar.IsLoading(); }
    // Takes `bytes` from the allowance for day data that a reader adds to
    // bring a file's records in line with its calendars; false when spent.
    bool Spend(uint64_t bytes);

    BinaryArchive& ar;
    bool snapshotMode;
    int version;
    bool changedOnly;
    // Undo images only: keep a protected project's encrypted rates, which
    // the snapshot layout otherwise drops.
    bool keepEncryptedRates = false;
    // Undo images only: where the stories' records are written, and the
    // present stories a read may take back (model/binary/StoryReuse.h).
    std::vector<StorySpan>* storySpans = nullptr;
    StoryReuse* storyReuse = nullptr;
    // A project written in file mode: its work types, so that a resource
    // of one the form does not keep is written as Coding rather than with
    // a number that names nothing once the file is read.
    const WorkTypeList* projectWorkTypes = nullptr;
    // A small file must not make the reader allocate without bound when its
    // calendars promise far more days than its records hold.
    uint64_t growthAllowance;
};

// Reading fills an object that is newly constructed or reset; the records
// themselves do not reset it.
bool SerializeProjectRecord(BinaryContext& ctx, Project& project);
bool SerializeIterationList(BinaryContext& ctx, Project& project);
bool SerializeIterationRecord(BinaryContext& ctx, Iteration& iteration);
bool SerializeStoryList(BinaryContext& ctx, Iteration& iteration);
bool SerializeStoryRecord(BinaryContext& ctx, Story& story);
bool SerializeTaskList(BinaryContext& ctx, Story& story);
bool SerializeTaskRecord(BinaryContext& ctx, Task& task);
bool SerializeResourceListBody(BinaryContext& ctx, ResourceList& list);
bool SerializeResourceRecord(BinaryContext& ctx, Resource& resource);
bool SerializeWorkTypes(BinaryContext& ctx, WorkTypeList& list);

// Files before 11.00 carry an int32 after some lists that nothing reads
// any more; it is passed over.
bool SkipDroppedValue(BinaryContext& ctx);

// After reading: the day records of the tasks, the per-day counts and the
// man-days follow the iteration's calendar and track date. False when that
// would grow the data beyond the context's allowance.
bool ConformIterationDays(BinaryContext& ctx, Iteration& iteration);
bool ConformTaskDays(BinaryContext& ctx, Task& task);

// Reads or writes the header and the project record; errorCode as for
// Project::Serialize.
bool SerializeProjectImage(BinaryContext& ctx, Project& project, int& errorCode);

}  // namespace km
