#pragma once
// The old binary project format ("qvl" files and the server's binary form
// of a project): the known file headers and whole-file reading and writing.
// The records themselves are the model's Serialize members.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/Dates.h"
#include "model/ReadResult.h"

namespace km {

class Project;

constexpr int kBinaryFormatVersion = 1400;
constexpr size_t kBinaryHeaderSize = 36;

// Read-error codes of the binary reader (0 is short or malformed data).
constexpr int kBinaryErrorUnknownHeader = 997;
constexpr int kBinaryErrorNewerVersion = 998;
// Shown as a read failure like any other.
constexpr int kBinaryReadOutOfMemory = 999;

struct BinaryHeader {
    const char* text;  // 35 characters; a zero byte completes the 36
    int version;
};

const std::array<BinaryHeader, 11>& KnownBinaryHeaders();

// Reads a project file from the current position of an open file (the file
// stays open) or from a path. The result's code is one of the read-error
// codes above, and its text says why a read failed.
ReadResult ReadBinaryProjectFile(Project& project, std::FILE* file);
ReadResult ReadBinaryProjectFile(Project& project, const std::string& path);
// Writes at version 1400 into a temporary file beside `path` and renames it
// over the target, so a failed write leaves the old file untouched.
bool WriteBinaryProjectFile(Project& project, const std::string& path);

// The server's binary form: a project file's bytes in memory. With
// changedOnly only the objects that are not synchronized are written.
// A failure's text names the byte where the records broke off.
ReadResult ReadBinaryProject(Project& project, std::span<const uint8_t> bytes);
bool WriteBinaryProject(Project& project, std::vector<uint8_t>& out, bool changedOnly = false);

// The format's dates are 32-bit time values, which end in January 2038; the
// model's reach the year 3000. The first of the project's dates that the
// format cannot hold, if any: writing the project would fail.
std::optional<Date> FirstDateBeyondBinaryFormat(const Project& project);

}  // namespace km
