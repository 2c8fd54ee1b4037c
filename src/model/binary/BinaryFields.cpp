/*
 * Reads and writes the fields of the binary project format, with each helper taking its direction
 * from the archive's IsStoring or IsLoading. Every count or length read from the stream goes
 * through ReadCount, which checks it against the bytes that remain before anything is resized;
 * WriteCount refuses a list too long for a 32-bit count. In snapshot mode, dates and strings are
 * kept as they lie in memory. In file mode, dates are narrowed to 32 bits and text is converted
 * between UTF-8 and the ANSI code page. That conversion is skipped for pure ASCII once the current
 * code page has been probed to leave ASCII unchanged.
 */
#include "model/binary/BinaryFields.h"

#include <algorithm>
#include <cstring>

#include "core/TextEncoding.h"
#include "platform/BinaryArchive.h"
#include "platform/CodePage.h"
#include "platform/ThreadOwned.h"

namespace km {

namespace {

// How many elements of a counted list may be reserved up front: never more
// than the bytes behind the count can hold.
size_t ReserveFor(const BinaryArchive& ar, int32_t count, size_t minBytes) {
    // The max keeps a minBytes of 0 from dividing by zero. For example, with 100 bytes left,
    // minBytes 4 and count 1000, this gives min(1000, 25) = 25.
    uint64_t fit = ar.Remaining() / std::max<size_t>(minBytes, 1);
    return static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(count), fit));
}

// minBytes is a lower bound per element, so passing this check does not promise that the elements
// themselves can be read. For example, count 10 with minBytes 16 and 150 bytes left fails, because
// 160 > 150.
bool ReadCount(BinaryArchive& ar, int32_t& count, size_t minBytes) {
    if (!ar.ReadInt32(count))
        return false;
    if (count < 0)
        return false;
    return static_cast<uint64_t>(count) * minBytes <= ar.Remaining();
}

bool WriteCount(BinaryArchive& ar, size_t count) {
    // The format's counts are 32-bit; a list too long for one cannot be stored.
    if (count > static_cast<size_t>(INT32_MAX))
        return false;
    return ar.WriteInt32(static_cast<int32_t>(count));
}

// Vectors of 4-byte values (and the undo images' 8-byte dates) are stored
// exactly as they lie in memory.
template <typename T>
bool SerializeRawVector(BinaryArchive& ar, std::vector<T>& values) {
    // Only element sizes of 4 or 8 are allowed, matching the raw memory layout that is written and
    // read.
    static_assert(sizeof(T) == 4 || sizeof(T) == 8);
    if (ar.IsStoring())
        return WriteCount(ar, values.size()) && ar.Write(values.data(), values.size() * sizeof(T));
    int32_t count = 0;
    if (!ReadCount(ar, count, sizeof(T)))
        return false;
    // The resize is bounded, because ReadCount already limited count times sizeof(T) to the bytes
    // that remain.
    values.resize(static_cast<size_t>(count));
    return ar.Read(values.data(), values.size() * sizeof(T));
}

bool IsAscii(std::string_view text) {
    // A zero byte counts as non-ASCII, so any text holding one always goes through the code-page
    // conversion.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c != '\0' && static_cast<unsigned char>(c) < 0x80; });
}

// Windows' ANSI code pages all leave ASCII as it is, so pure ASCII text
// needs no conversion; a code-page setting is checked for that once.
bool CodePageKeepsAscii() {
    struct Checked {
        std::string name;
        bool keeps = false;
    };
    static ThreadOwned<Checked> owned;
    Checked& checked = owned.Get();
    std::string name = AnsiCodePage();
    // The probe runs again only when the code page's name differs from the last one checked.
    if (name != checked.name) {
        std::string probe;
        // The probe holds bytes 1 to 0x7F and skips zero, which IsAscii rejects anyway.
        for (int c = 1; c < 0x80; ++c)
            probe += static_cast<char>(c);
        // ASCII is kept only if it survives both directions unchanged.
        checked.keeps = Utf8ToAnsi(probe) == probe && AnsiToUtf8(probe) == probe;
        checked.name = name;
    }
    return checked.keeps;
}

std::string ToCodePage(const std::string& text) {
    return IsAscii(text) && CodePageKeepsAscii() ? text : Utf8ToAnsi(text);
}

std::string FromCodePage(std::string&& bytes) {
    return IsAscii(bytes) && CodePageKeepsAscii() ? std::move(bytes) : AnsiToUtf8(bytes);
}

}  // namespace

bool SerializeCount(BinaryArchive& ar, int32_t& count, size_t minBytes) {
    if (ar.IsStoring())
        return count >= 0 && ar.WriteInt32(count);
    return ReadCount(ar, count, minBytes);
}

bool SerializeValue(BinaryArchive& ar, int32_t& value) {
    return ar.IsStoring() ? ar.WriteInt32(value) : ar.ReadInt32(value);
}

bool SerializeValue(BinaryArchive& ar, int64_t& value) {
    return ar.IsStoring() ? ar.WriteInt64(value) : ar.ReadInt64(value);
}

bool SerializeValue(BinaryArchive& ar, float& value) {
    return ar.IsStoring() ? ar.WriteFloat(value) : ar.ReadFloat(value);
}

bool SerializeValue(BinaryArchive& ar, SyncStatus& value) {
    int32_t raw = value;
    if (!SerializeValue(ar, raw))
        return false;
    if (ar.IsLoading())
        value = static_cast<SyncStatus>(raw);
    return true;
}

bool SerializeByte(BinaryArchive& ar, bool& flag) {
    if (ar.IsStoring())
        return ar.WriteByte(flag ? 1 : 0);
    uint8_t raw = 0;
    if (!ar.ReadByte(raw))
        return false;
    flag = raw != 0;
    return true;
}

bool IsFileDate(Date date) {
    // Only dates that fit a signed 32-bit value can be written in file mode.
    return date >= INT32_MIN && date <= INT32_MAX;
}

bool SerializeDate(BinaryArchive& ar, Date& date, bool snapshotMode) {
    if (snapshotMode)
        return SerializeValue(ar, date);
    // An out-of-range date fails the whole write rather than being truncated into a different
    // date.
    if (ar.IsStoring() && !IsFileDate(date))
        return false;
    // When loading, this cast of the old value is discarded, because raw is overwritten by the
    // read.
    int32_t raw = static_cast<int32_t>(date);
    if (!SerializeValue(ar, raw))
        return false;
    if (ar.IsLoading())
        date = raw;
    return true;
}

bool SerializeGuid(BinaryArchive& ar, Guid& guid) {
    if (ar.IsStoring()) {
        auto bytes = guid.Bytes();
        return ar.Write(bytes.data(), bytes.size());
    }
    uint8_t bytes[16];
    if (!ar.Read(bytes, sizeof bytes))
        return false;
    guid = Guid::FromBytes(bytes);
    return true;
}

bool SerializeString(BinaryArchive& ar, std::string& text, bool snapshotMode) {
    if (ar.IsStoring()) {
        if (snapshotMode)
            return WriteCount(ar, text.size()) && ar.Write(text.data(), text.size());
        std::string ansi = ToCodePage(text);
        return WriteCount(ar, ansi.size()) && ar.Write(ansi.data(), ansi.size());
    }
    int32_t length = 0;
    // Each byte of text needs at least one byte of stream, hence a minBytes of 1.
    if (!ReadCount(ar, length, 1))
        return false;
    std::string bytes(static_cast<size_t>(length), '\0');
    if (!ar.Read(bytes.data(), bytes.size()))
        return false;
    // Everything from the first zero byte on is dropped, so the text ends where the conversions
    // would stop.
    size_t zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.resize(zero);
    text = snapshotMode ? std::move(bytes) : FromCodePage(std::move(bytes));
    return true;
}

bool SerializeIntVector(BinaryArchive& ar, std::vector<int32_t>& values) {
    return SerializeRawVector(ar, values);
}

bool SerializeIntVector(BinaryArchive& ar, std::vector<float>& values) {
    return SerializeRawVector(ar, values);
}

bool SerializeIntVector(BinaryArchive& ar, std::vector<Date>& dates, bool snapshotMode) {
    if (snapshotMode)
        return SerializeRawVector(ar, dates);
    std::vector<int32_t> raw;
    if (ar.IsStoring()) {
        // Every date is checked before anything is written, so a refused list leaves neither its
        // count nor any element in the archive.
        if (!std::all_of(dates.begin(), dates.end(), IsFileDate))
            return false;
        raw.reserve(dates.size());
        for (Date date : dates)
            raw.push_back(static_cast<int32_t>(date));
        return SerializeRawVector(ar, raw);
    }
    if (!SerializeRawVector(ar, raw))
        return false;
    // The 32-bit values read from the file are widened back into dates.
    dates.assign(raw.begin(), raw.end());
    return true;
}

bool SerializeByteVector(BinaryArchive& ar, std::vector<uint8_t>& bytes) {
    if (ar.IsStoring())
        return WriteCount(ar, bytes.size()) && ar.Write(bytes.data(), bytes.size());
    int32_t count = 0;
    if (!ReadCount(ar, count, 1))
        return false;
    bytes.resize(static_cast<size_t>(count));
    return ar.Read(bytes.data(), bytes.size());
}

bool SerializeGuidList(BinaryArchive& ar, std::vector<Guid>& guids) {
    if (ar.IsStoring()) {
        if (!WriteCount(ar, guids.size()))
            return false;
    } else {
        int32_t count = 0;
        // Each GUID takes exactly 16 bytes in the stream.
        if (!ReadCount(ar, count, 16))
            return false;
        // The list is refilled with default GUIDs that the loop below then overwrites in order.
        guids.assign(static_cast<size_t>(count), Guid{});
    }
    for (Guid& guid : guids) {
        if (!SerializeGuid(ar, guid))
            return false;
    }
    return true;
}

bool SerializeStringVector(BinaryArchive& ar, std::vector<std::string>& texts, bool snapshotMode,
                           size_t keep) {
    if (ar.IsStoring()) {
        if (!WriteCount(ar, texts.size()))
            return false;
        for (std::string& text : texts) {
            if (!SerializeString(ar, text, snapshotMode))
                return false;
        }
        return true;
    }
    int32_t count = 0;
    // A string takes at least its 4-byte length field, which gives the bound of 4 per element.
    if (!ReadCount(ar, count, 4))
        return false;
    texts.clear();
    // The reservation is capped both by what the remaining bytes could hold and by keep.
    texts.reserve(std::min<size_t>(ReserveFor(ar, count, 4), keep));
    for (int32_t k = 0; k < count; ++k) {
        std::string text;
        if (!SerializeString(ar, text, snapshotMode))
            return false;
        // Texts past keep are still read in full, so the archive ends up positioned after the
        // whole list.
        if (texts.size() < keep)
            texts.push_back(std::move(text));
    }
    return true;
}

bool SerializeDayRecords(BinaryArchive& ar, std::vector<TaskDayRecord>& records) {
    // Records are copied byte for byte, so their in-memory layout is the file layout and must stay
    // 12 bytes.
    static_assert(sizeof(TaskDayRecord) == 12, "a day record is three packed floats");
    if (ar.IsStoring())
        return WriteCount(ar, records.size()) &&
               ar.Write(records.data(), records.size() * sizeof(TaskDayRecord));
    int32_t count = 0;
    if (!ReadCount(ar, count, sizeof(TaskDayRecord)))
        return false;
    records.resize(static_cast<size_t>(count));
    return ar.Read(records.data(), records.size() * sizeof(TaskDayRecord));
}

}  // namespace km
