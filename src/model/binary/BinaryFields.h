#pragma once
// Field helpers of the old binary project format. Each one reads or writes
// according to the archive's direction and returns false when the stream
// ends early or a count or length cannot be right.
//
// Counts and lengths come from the file: a negative one, or one larger than
// the bytes that remain, fails before anything is allocated.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Dates.h"
#include "model/SyncStatus.h"
#include "model/TaskDayRecord.h"
#include "platform/Guid.h"

namespace km {

class BinaryArchive;

bool SerializeValue(BinaryArchive& ar, int32_t& value);
bool SerializeValue(BinaryArchive& ar, int64_t& value);
bool SerializeValue(BinaryArchive& ar, float& value);
bool SerializeValue(BinaryArchive& ar, SyncStatus& value);
// A flag byte: written as 0 or 1, any non-zero byte reads as true.
bool SerializeByte(BinaryArchive& ar, bool& flag);
// Files hold dates as 32-bit time values, and storing one that does not fit
// fails rather than writing another date; undo images, which never leave
// memory, hold them whole.
bool SerializeDate(BinaryArchive& ar, Date& date, bool snapshotMode);
bool IsFileDate(Date date);
bool SerializeGuid(BinaryArchive& ar, Guid& guid);
// File mode stores the code page form; snapshots store UTF-8 as it is.
// Reading stops the text at its first zero byte.
bool SerializeString(BinaryArchive& ar, std::string& text, bool snapshotMode);
bool SerializeIntVector(BinaryArchive& ar, std::vector<int32_t>& values);
bool SerializeIntVector(BinaryArchive& ar, std::vector<float>& values);
bool SerializeIntVector(BinaryArchive& ar, std::vector<Date>& dates, bool snapshotMode);
bool SerializeByteVector(BinaryArchive& ar, std::vector<uint8_t>& bytes);
bool SerializeGuidList(BinaryArchive& ar, std::vector<Guid>& guids);
// Reading keeps the first `keep` texts; the rest are read past.
bool SerializeStringVector(BinaryArchive& ar, std::vector<std::string>& texts, bool snapshotMode,
                           size_t keep = SIZE_MAX);
bool SerializeDayRecords(BinaryArchive& ar, std::vector<TaskDayRecord>& records);

// The count of a list whose elements take at least minBytes each; on
// reading, false for a negative count or one that the rest cannot hold.
bool SerializeCount(BinaryArchive& ar, int32_t& count, size_t minBytes);

}  // namespace km
