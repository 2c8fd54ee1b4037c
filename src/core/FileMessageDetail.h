#pragma once
// The line under a file message's first line: which file, and why. The
// reason is the system's own text for an error number or a reader's words.

#include <string>
#include <vector>

#include "core/FormattedMessage.h"

namespace km {

std::u16string FileDetailLine(const std::u16string& path, const std::u16string& reason);
// The reason for errno `error`: the common ones in the window's language,
// the others in the system's text; 0 gives an empty reason.
std::u16string SystemReason(int error);
// A reader's fixed words for why it failed, in the window's language, as
// UTF-8 (a ReadResult's text); with placeholders "%1%".."%4%" filled from
// `args`.
std::string ReaderWords(const char* text);
std::string ReaderWordsArgs(const char* templ, const std::vector<MessageArg>& args);
// The reason for a failure on `path` with errno `error`: for a refusal of
// what is no regular file (kNotAFileError), what the path names ("Is a
// named pipe, not a file"), else the system's text.
std::u16string FileFailureReason(const std::u16string& path, int error);

}  // namespace km
