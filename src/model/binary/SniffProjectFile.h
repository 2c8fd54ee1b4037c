#pragma once
// Recognition of a project file's format from its first 40 bytes, and the
// messages for its failures and for the read-error codes of the project
// readers, which the caller shows.

#include <cstdio>
#include <string>

namespace km {

// Results; equal to the first three storage kinds of a document.
constexpr int kProjectFileUnknown = -1;
constexpr int kProjectFileBinary = 0;
constexpr int kProjectFileCompressedXml = 1;
constexpr int kProjectFilePlainXml = 2;
constexpr size_t kProjectFileProbeSize = 40;
// Readers that take a whole project file into memory refuse a longer one: no
// project's XML may inflate beyond this either, and its binary form is
// smaller. A huge (or sparse) file is an error, not a machine out of memory.
constexpr size_t kMaxProjectFileBytes = size_t{512} << 20;

// Why a file's format was not recognised.
enum class SniffFailure {
    None,
    CannotOpen,     // the path could not be opened for reading
    CannotSeek,     // the open file could not be moved to its start
    CannotRead,     // fewer than 40 bytes, or a read error
    UnknownFormat,  // 40 bytes of no format we read
};

struct SniffResult {
    int format = kProjectFileUnknown;
    SniffFailure failure = SniffFailure::None;
    // The detail line's reason: the system's text for the error or ours.
    std::u16string reason;
};

// file: an open file (moved to its start and left open; the caller moves it
// to its start again before reading), or null to open path. Shows nothing:
// the caller tells the user SniffFailureText.
SniffResult SniffProjectFile(const std::u16string& path, std::FILE* file);
// The recognition alone, on a file's first bytes (at least 40 of them).
int SniffProjectBytes(const unsigned char* first40);
// The message for a failed recognition of the file at path, its detail line
// naming the file and the reason; empty for none.
std::u16string SniffFailureText(const SniffResult& sniffed, const std::u16string& path);

// The message for a read-error code of the project readers: 996 bad XML
// data, 997 an unknown binary header, 998 a newer format, any other code a
// generic read failure.
std::u16string ProjectReadErrorText(int code);
// The same with the detail line: the file's path and the reader's own words
// for where and why it failed.
std::u16string ProjectReadErrorText(int code, const std::u16string& path, const std::string& readerText);
// The reader's own words for why it failed (memory, the inflate cap, its
// bound, the place in the text), cut to a line's length; the code where it
// gave none. The detail line of a project read from a file or a server.
std::u16string ProjectReadReason(int code, const std::string& readerText);

}  // namespace km
