/*
 * Reads and writes a whole project in the binary format: a 36-byte header that names the format
 * version, then the project record, whose fields depend on that version. Project::Serialize builds
 * a BinaryContext and passes it to SerializeProjectImage, which resets the project on load, checks
 * the header and then runs SerializeProjectRecord. Every record function shares that context's
 * version, mode and growth allowance. The file, path and in-memory readers all go through
 * ReadGuarded, which turns any failure, including running out of memory, into a reset project and
 * a reason text. Writing always uses the last known header and the current version.
 */
#include "model/binary/BinaryProjectFormat.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "core/FileMessageDetail.h"
#include "core/TextEncoding.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/SelectionPath.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/binary/BinaryFields.h"
#include "model/binary/BinaryRecords.h"
#include "platform/BinaryArchive.h"

namespace km {

namespace {

// Reading may add this much day data to what a file holds, plus a multiple
// of the file's own size.
constexpr uint64_t kBaseGrowthAllowance = 64ull << 20;
// For example, a 1 MiB file may grow by 16 MiB plus the 64 MiB base, so 80 MiB of added day data
// in all.
constexpr uint64_t kGrowthPerFileByte = 16;

// The table's last entry is the newest header, so writing always emits the 14.00 text.
const BinaryHeader& CurrentHeader() {
    return KnownBinaryHeaders().back();
}

// On a write this puts out the newest header; on a read it takes 36 bytes, keeps their text on the
// project and sets the context's version from them. errorCode is set only for a newer or unknown
// header; a short read returns false and leaves it as the caller set it.
bool SerializeHeader(BinaryContext& ctx, Project& project, int& errorCode) {
    if (!ctx.Loading()) {
        const char* text = CurrentHeader().text;
        // Each header literal has 35 characters, so its terminating zero makes up the 36th byte.
        return ctx.ar.Write(text, kBinaryHeaderSize);  // with its zero byte
    }
    uint8_t header[kBinaryHeaderSize];
    if (!ctx.ar.Read(header, sizeof header))
        return false;
    std::string_view bytes(reinterpret_cast<const char*>(header), sizeof header);
    project.binaryHeader = Utf8ToWide(AnsiToUtf8(bytes));
    ctx.version = Project::GetHeaderVersion(bytes);
    // The version is checked before the known-header test, so a header ending in "15.00" (1500 >
    // 1400) reports a newer version rather than an unknown header.
    if (ctx.version > kBinaryFormatVersion) {
        errorCode = kBinaryErrorNewerVersion;
        return false;
    }
    if (!Project::IsKnownFileHeader(header)) {
        errorCode = kBinaryErrorUnknownHeader;
        return false;
    }
    return true;
}

}  // namespace

// CurrentHeader takes the last element, so the newest header must stay at the end, and the count
// 11 must match the entries.
const std::array<BinaryHeader, 11>& KnownBinaryHeaders() {
    static const std::array<BinaryHeader, 11> headers = {{
        {"Bravolt Cadencer file version 03.00", 300},
        {"Bravolt Cadencer file version 04.00", 400},
        {"Bravolt Cadencer file version 05.00", 500},
        {"Bravolt Cadencer file version 06.00", 600},
        {"Bravolt Steward(Q-Vel)version 07.00", 700},
        {"Bravolt Steward(Q-Vel)version 08.00", 800},
        {"Bravolt Steward(Q-Vel)version 09.00", 900},
        {"Bravolt Steward(Q-Vel)version 10.00", 1000},
        {"Bravolt Steward(Q-Vel)version 11.00", 1100},
        {"Bravolt Steward(Q-Vel)version 12.00", 1200},
        {"         Kestrelmonde version 14.00", 1400},
    }};
    return headers;
}

// All 36 bytes are compared, the trailing zero included, so only an exact copy of a listed text
// passes.
bool Project::IsKnownFileHeader(const uint8_t* header36) {
    return std::any_of(KnownBinaryHeaders().begin(), KnownBinaryHeaders().end(),
                       [header36](const BinaryHeader& known) {
                           return std::memcmp(header36, known.text, kBinaryHeaderSize) == 0;
                       });
}

// For example, "         Kestrelmonde version 14.00" has "14.00" at positions 30 to 34; dropping
// the point gives "1400", which reads as 1400. Text shorter than 30 characters yields an empty
// slice and so 0.
int Project::GetHeaderVersion(std::string_view headerText) {
    // Characters 30 to 34 ("14.00") without the point, read as a decimal
    // number the way the C library would: optional blanks and sign, then
    // digits up to the first other character.
    std::string digits;
    for (char c : headerText.substr(std::min<size_t>(30, headerText.size()), 5)) {
        if (c != '.')
            digits += c;
    }
    // Empty or blank-only digits give 0, which passes the newer-version test but then fails the
    // known-header test.
    size_t pos = digits.find_first_not_of(" \t\n\v\f\r");
    if (pos == std::string::npos)
        return 0;
    int sign = 1;
    if (digits[pos] == '+' || digits[pos] == '-')
        sign = digits[pos++] == '-' ? -1 : 1;
    int value = 0;
    for (; pos < digits.size() && digits[pos] >= '0' && digits[pos] <= '9'; ++pos)
        value = value * 10 + (digits[pos] - '0');
    return sign * value;
}

// From 11.00 the int32 is absent. Earlier versions read it into a local that is discarded, and
// write it as 0 when writing at such a version.
bool SkipDroppedValue(BinaryContext& ctx) {
    if (ctx.version >= 1100)
        return true;
    int32_t dropped = 0;
    return SerializeValue(ctx.ar, dropped);
}

// On a read the allowance is 64 MiB plus 16 times the bytes left in the archive at construction;
// on a write it is just the base.
BinaryContext::BinaryContext(BinaryArchive& archive, bool snapshot, int formatVersion, bool changed)
    : ar(archive), snapshotMode(snapshot), version(formatVersion), changedOnly(changed) {
    uint64_t size = archive.IsLoading() ? archive.Remaining() : 0;
    // The arithmetic saturates instead of wrapping: a huge size clamps to UINT64_MAX, and the min
    // keeps the addition of the base from overflowing.
    uint64_t perFile = size > UINT64_MAX / kGrowthPerFileByte ? UINT64_MAX : size * kGrowthPerFileByte;
    growthAllowance = std::min(perFile, UINT64_MAX - kBaseGrowthAllowance) + kBaseGrowthAllowance;
}

// A request larger than what remains is refused without deducting anything; a request equal to it
// succeeds and leaves 0.
bool BinaryContext::Spend(uint64_t bytes) {
    if (bytes > growthAllowance)
        return false;
    growthAllowance -= bytes;
    return true;
}

// A load resets the project first, so fields that older versions lack keep their defaults. A save
// forces the current version, so the record is written in the newest layout whatever version the
// context started with.
bool SerializeProjectImage(BinaryContext& ctx, Project& project, int& errorCode) {
    errorCode = 0;
    if (ctx.Loading()) {
        project.Reset();
        project.isNew = false;
    } else {
        ctx.version = kBinaryFormatVersion;
    }
    if (!SerializeHeader(ctx, project, errorCode))
        return false;
    if (!SerializeProjectRecord(ctx, project))
        return false;
    errorCode = 0;
    return true;
}

// Field order on disk: password hash from 4.00, type and units from 14.00, the server fields from
// 9.00, then name, iterations, the dropped value and selection path, the last-active indexes from
// 11.00, and the work types last.
bool SerializeProjectRecord(BinaryContext& ctx, Project& project) {
    BinaryArchive& ar = ctx.ar;
    // Only file-mode writes record the project's work types, so resource records can write a
    // project-defined type as Coding. Snapshots store the work types themselves.
    if (!ctx.Loading() && !ctx.snapshotMode)
        ctx.projectWorkTypes = project.workTypes.get();
    if (ctx.version >= 400 && !SerializeValue(ar, project.passwordHash))
        return false;
    if (ctx.version >= 1400) {
        if (!SerializeValue(ar, project.type) || !SerializeValue(ar, project.units))
            return false;
    } else if (ctx.Loading()) {
        project.type = 0;  // older files were all XP
        project.units = 0;
    }
    if (ctx.version >= 900) {
        if (!SerializeGuid(ar, project.id) || !SerializeValue(ar, project.serverTimestamp) ||
            !SerializeString(ar, project.serverDocumentName, ctx.snapshotMode) ||
            !SerializeGuidList(ar, project.deletedIteration) ||
            !SerializeStringVector(ar, project.user, ctx.snapshotMode))
            return false;
    }
    if (!SerializeString(ar, project.name, ctx.snapshotMode) || !SerializeIterationList(ctx, project) ||
        !SkipDroppedValue(ctx) ||
        !SerializeStringVector(ar, project.selectedNode, ctx.snapshotMode, kMaxSelectionPathNames))
        return false;
    if (ctx.version >= 1100) {
        if (!SerializeValue(ar, project.taskLastActiveIndex) ||
            !SerializeValue(ar, project.storyLastActiveIndex) ||
            !SerializeValue(ar, project.iterationLastActiveIndex) ||
            !SerializeValue(ar, project.projectLastActiveIndex))
            return false;
    }
    // In file mode this writes nothing, and on load it resets the list to its predefined types.
    return SerializeWorkTypes(ctx, *project.workTypes);
}

bool Project::Serialize(BinaryArchive& ar, bool snapshotMode, int& errorCode, bool changedOnly) {
    // The context starts at the current version; on load, SerializeHeader replaces it with the
    // file's own version.
    BinaryContext ctx(ar, snapshotMode, kBinaryFormatVersion, changedOnly);
    return SerializeProjectImage(ctx, *this, errorCode);
}

namespace {

// Records that the data can hold may still need more memory than there is
// (a sparse file of millions of empty records): that ends the read with
// its error, never the process, and leaves no half project.
ReadResult ReadGuarded(Project& project, BinaryArchive& ar, std::optional<uint64_t> size = std::nullopt) {
    ReadResult result;
    try {
        // Reads in file mode, not snapshot mode.
        if (project.Serialize(ar, false, result.code)) {
            result.ok = true;
            return result;
        }
    } catch (const std::bad_alloc&) {
        result.code = kBinaryReadOutOfMemory;
        result.outOfMemory = true;
    }
    // Every failure path resets the project, so the caller never keeps a half-read one.
    project.Reset();
    switch (result.code) {
        case kBinaryErrorUnknownHeader:
            result.text = ReaderWords("the header is none of this format's");
            break;
        case kBinaryErrorNewerVersion:
            result.text = ReaderWords("the format's version is newer than this reader's");
            break;
        case kBinaryReadOutOfMemory: result.text = ReaderWords("out of memory"); break;
        default:
            // Only in-memory reads pass a size. For example, 1000 bytes with 200 unread give "at
            // byte 800 of 1000".
            result.text = size ? ReaderWordsArgs("the records break off or do not fit at byte %1% of %2%",
                                                 {static_cast<long long>(*size - ar.Remaining()),
                                                  static_cast<long long>(*size)})
                               : ReaderWords("the records break off or do not fit");
            break;
    }
    return result;
}

}  // namespace

ReadResult ReadBinaryProjectFile(Project& project, std::FILE* file) {
    auto ar = BinaryArchive::ForReadingFile(file);
    if (!ar)
        return {false, 0, ReaderWords("the file could not be read")};
    ReadResult result = ReadGuarded(project, *ar);
    ar->Close();
    return result;
}

ReadResult ReadBinaryProjectFile(Project& project, const std::string& path) {
    auto ar = BinaryArchive::OpenForReading(path);
    if (!ar)
        return {false, 0, "the file could not be opened"};
    ReadResult result = ReadGuarded(project, *ar);
    ar->Close();
    return result;
}

// Returns false when the archive cannot be created or serializing fails; otherwise it returns the
// result of Close.
bool WriteBinaryProjectFile(Project& project, const std::string& path) {
    auto ar = BinaryArchive::CreateForWriting(path);
    if (!ar)
        return false;
    int errorCode = 0;
    if (!project.Serialize(*ar, false, errorCode))
        return false;  // the archive discards its temporary file
    return ar->Close();
}

ReadResult ReadBinaryProject(Project& project, std::span<const uint8_t> bytes) {
    BinaryArchive ar(bytes);
    return ReadGuarded(project, ar, bytes.size());
}

bool WriteBinaryProject(Project& project, std::vector<uint8_t>& out, bool changedOnly) {
    out.clear();
    // The measuring pass runs only for a buffer with no capacity; a reused buffer keeps its
    // capacity and is written into directly. If measuring fails, nothing is reserved and the real
    // write reports the failure.
    if (out.capacity() == 0) {
        // A fresh buffer is sized once: growing it step by step would touch
        // about three times the memory of the result.
        auto measure = BinaryArchive::ForMeasuring();
        int errorCode = 0;
        if (project.Serialize(*measure, false, errorCode, changedOnly))
            out.reserve(measure->BytesWritten());
    }
    BinaryArchive ar(out);
    int errorCode = 0;
    bool ok = project.Serialize(ar, false, errorCode, changedOnly);
    // Close runs even after a failed Serialize, and both must succeed.
    return ar.Close() && ok;
}

// Dates are checked iteration by iteration: start and track date, then the three day lists, then
// each task's change date. The result is the first out-of-range date in that order, not the
// earliest one.
std::optional<Date> FirstDateBeyondBinaryFormat(const Project& project) {
    const auto beyond = [](Date date) { return !IsFileDate(date); };
    for (const auto& iteration : project.iterations) {
        for (Date date : {iteration->startDate, iteration->trackDate})
            if (beyond(date))
                return date;
        for (const auto* dates : {&iteration->workDay, &iteration->noWorkDay, &iteration->notTrackedDay}) {
            const auto found = std::find_if(dates->begin(), dates->end(), beyond);
            if (found != dates->end())
                return *found;
        }
        for (const auto& story : iteration->stories)
            for (const auto& task : story->tasks)
                if (beyond(task->changeDate))
                    return task->changeDate;
    }
    return std::nullopt;
}

}  // namespace km
