#pragma once
// The line under a file message's first line: which file, and why. The
// reason is the system's own text for an error number or a reader's words.

#include <string>

namespace km {

std::u16string FileDetailLine(const std::u16string& path, const std::u16string& reason);
// The reason for errno `error` (the system's text; 0 gives an empty reason).
std::u16string SystemReason(int error);
// The reason for a failure on `path` with errno `error`: for a refusal of
// what is no regular file (kNotAFileError), what the path names ("Is a
// named pipe, not a file"), else the system's text.
std::u16string FileFailureReason(const std::u16string& path, int error);

}  // namespace km
