#include "core/FileMessageDetail.h"

#include <cerrno>
#include <cstring>

#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"

namespace km {

namespace {

// The system's texts for the failures a user meets with files, in the
// window's language; the system's own text is in the language of the
// process's locale, which need not be the window's.
struct KnownError {
    int error;
    const char* text;
};

constexpr KnownError kKnownErrors[] = {
    {ENOENT, "No such file or directory"},
    {EACCES, "Permission denied"},
    {EPERM, "Operation not permitted"},
    {ENOSPC, "No space left on device"},
    {EDQUOT, "Disk quota exceeded"},
    {EROFS, "Read-only file system"},
    {EISDIR, "Is a directory"},
    {EFBIG, "File too large"},
    {ENAMETOOLONG, "File name too long"},
    {ELOOP, "Too many levels of symbolic links"},
};

}  // namespace

std::u16string FileDetailLine(const std::u16string& path, const std::u16string& reason) {
    return FormatTranslatedMessageArgs("MessageBox", "File '%1%': %2%", {path, reason});
}

std::u16string SystemReason(int error) {
    if (error == 0)
        return {};
    for (const KnownError& known : kKnownErrors)
        if (known.error == error)
            return Translator::Translate("MessageBox", known.text);
    return Utf8ToWide(std::strerror(error));
}

std::string ReaderWords(const char* text) {
    return WideToUtf8(Translator::Translate("MessageBox", text));
}

std::string ReaderWordsArgs(const char* templ, const std::vector<MessageArg>& args) {
    return WideToUtf8(FormatTranslatedMessageArgs("MessageBox", templ, args));
}

}  // namespace km
