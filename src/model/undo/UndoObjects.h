#pragma once
// How the undo history finds, names and restores the object of a step.

#include <span>
#include <string>

#include "model/binary/BinarySnapshot.h"
#include "model/undo/ImageMerge.h"
#include "platform/Guid.h"

namespace km {

class ModelObject;
class Project;

// Images of the undo history never leave memory: a protected project's
// encrypted rates stay in them, so undoing a step keeps the rates sealed.
constexpr SnapshotOptions kUndoImageOptions{.keepEncryptedRates = true};

// The object's GUID; false when the object is not of the kind.
bool GetUndoObjectGuid(SnapshotKind kind, ModelObject& object, Guid& guid);

// The path the step names: iteration name, story ID and task number (-1
// above the task level). False when the object is not placed in a project.
bool GetUndoObjectPath(SnapshotKind kind, ModelObject& object, std::string& iterationName,
                       std::string& storyId, int32_t& taskNumber, Project*& project);

// The object of the kind with the GUID. GUIDs are unique in a sound
// project, but a merge or an old file may repeat one: the object at the
// path is preferred, then the first in project order.
ModelObject* FindUndoObject(Project& project, SnapshotKind kind, const Guid& guid,
                            const std::string& iterationName, const std::string& storyId, int32_t taskNumber);

// Reads the image into a fresh object placed like `object` (same owner, so
// the day data follows the same calendar) and, only when that succeeded,
// puts the fresh content in place (model/undo/ImageMerge.h): `object` and
// the children it keeps keep their addresses.
// `storyReuse` (may be null) hands back present stories whose records the
// image holds unchanged.
bool ReadImageInPlace(SnapshotKind kind, ModelObject& object, std::span<const uint8_t> image,
                      ImageChanges& changes, StoryReuse* storyReuse = nullptr);

}  // namespace km
