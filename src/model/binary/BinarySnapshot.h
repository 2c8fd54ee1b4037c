#pragma once
// Images of one task, story, iteration or the whole project in the snapshot
// mode of the binary format (version 1400, UTF-8 text, work types as
// numbers, plain rates, the project's work types included): the undo
// history's before and after pictures of an edit.

#include <cstdint>
#include <span>
#include <vector>

#include "model/SnapshotKind.h"
#include "model/binary/StoryReuse.h"

namespace km {

class Iteration;
class ModelObject;
class Project;
class Story;
class Task;

struct SnapshotOptions {
    // Also keep each resource's encrypted rate (after its type, as files
    // do); images that never leave memory may hold it.
    bool keepEncryptedRates = false;
    // Images of a project or an iteration: saving notes where each story's
    // record lies; loading takes back the present stories whose records
    // are unchanged (see StoryReuse.h).
    std::vector<StorySpan>* storySpans = nullptr;
    StoryReuse* storyReuse = nullptr;
};

// Saving replaces `image`. Loading resets the object and reads it back; it
// fails on a short or malformed image, on bytes left over after the
// object, and for a project on an unknown or newer header. After a failed
// load the object is partly filled: read into a fresh object when that
// matters.
bool SaveSnapshotImage(Task& task, std::vector<uint8_t>& image, SnapshotOptions options = {});
bool SaveSnapshotImage(Story& story, std::vector<uint8_t>& image, SnapshotOptions options = {});
bool SaveSnapshotImage(Iteration& iteration, std::vector<uint8_t>& image, SnapshotOptions options = {});
bool SaveSnapshotImage(Project& project, std::vector<uint8_t>& image, SnapshotOptions options = {});
bool LoadSnapshotImage(Task& task, std::span<const uint8_t> image, SnapshotOptions options = {});
bool LoadSnapshotImage(Story& story, std::span<const uint8_t> image, SnapshotOptions options = {});
bool LoadSnapshotImage(Iteration& iteration, std::span<const uint8_t> image, SnapshotOptions options = {});
bool LoadSnapshotImage(Project& project, std::span<const uint8_t> image, SnapshotOptions options = {});

// The size of the project's image, written nowhere; 0 when it cannot be
// written.
size_t MeasureSnapshotImage(Project& project, SnapshotOptions options = {});

// The same by kind, for an object found by an undo path; false when the
// object is not of that kind.
bool SaveSnapshotImage(SnapshotKind kind, ModelObject& object, std::vector<uint8_t>& image,
                       SnapshotOptions options = {});
bool LoadSnapshotImage(SnapshotKind kind, ModelObject& object, std::span<const uint8_t> image,
                       SnapshotOptions options = {});

}  // namespace km
