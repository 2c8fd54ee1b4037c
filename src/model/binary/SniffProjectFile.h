#pragma once
// Recognition of a project file's format from its first 40 bytes, and the
// messages for the read-error codes of the project readers.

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

// file: an open file (moved to its start and left open; the caller moves it
// to its start again before reading), or null to open path. With
// showMessages, a failure shows one message box; without, it is silent.
int SniffProjectFile(const std::u16string& path, std::FILE* file, bool showMessages);
// The recognition alone, on a file's first bytes (at least 40 of them).
int SniffProjectBytes(const unsigned char* first40);

// 996 bad XML data, 997 an unknown binary header, 998 a newer format, any
// other code a generic read failure.
void ShowProjectReadError(int code);
// The same with the detail line: the file's path and the reader's own words
// for where and why it failed.
void ShowProjectReadError(int code, const std::u16string& path, const std::string& readerText);
std::u16string ProjectReadErrorText(int code);

}  // namespace km
