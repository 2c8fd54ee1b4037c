/*
 * Builds the translated second line of a file message from a path and a reason. A reason comes
 * from an errno value: the common errors in a fixed table are translated in the "MessageBox"
 * context, and any other errno uses the C library's strerror text. For a kNotAFileError refusal,
 * the reason instead says what kind of thing the path names. ReaderWords and ReaderWordsArgs
 * translate a reader's own fixed texts and hand them back as UTF-8.
 */
#include "core/FileMessageDetail.h"

#include <cerrno>
#include <cstring>

#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "platform/FileKind.h"

namespace km {

namespace {

// The system's texts for the failures a user meets with files, in the
// window's language; the system's own text is in the language of the
// process's locale, which need not be the window's.
struct KnownError {
    int error;
    const char* text;
};

// Searched in order, and the first matching errno wins. Each English text is the key handed to the
// translator.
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
    // "%1%" takes the path and "%2%" the reason. With the template as written, "/a.xml" and
    // "Permission denied" give "File '/a.xml': Permission denied".
    return FormatTranslatedMessageArgs("MessageBox", "File '%1%': %2%", {path, reason});
}

std::u16string SystemReason(int error) {
    // Zero means no failure, so the reason stays empty and nothing is looked up.
    if (error == 0)
        return {};
    for (const KnownError& known : kKnownErrors)
        if (known.error == error)
            return Translator::Translate("MessageBox", known.text);
    // Any errno not in the table keeps the system's own text, read as UTF-8.
    return Utf8ToWide(std::strerror(error));
}

std::string ReaderWords(const char* text) {
    return WideToUtf8(Translator::Translate("MessageBox", text));
}

std::string ReaderWordsArgs(const char* templ, const std::vector<MessageArg>& args) {
    return WideToUtf8(FormatTranslatedMessageArgs("MessageBox", templ, args));
}

std::u16string FileFailureReason(const std::u16string& path, int error) {
    // Only the not-a-file refusal looks at the path; every other errno is described by its number
    // alone.
    if (error != kNotAFileError)
        return SystemReason(error);
    // The path's kind is asked for under its UTF-8 form at the time of this call.
    switch (FileKindAt(WideToUtf8(path))) {
        // A regular file gives no kind to name, so the errno's own reason is used.
        case FileKind::Regular: return SystemReason(error);
        case FileKind::NamedPipe: return Translator::Translate("MessageBox", "Is a named pipe, not a file");
        case FileKind::CharacterDevice:
            return Translator::Translate("MessageBox", "Is a character device, not a file");
        case FileKind::BlockDevice:
            return Translator::Translate("MessageBox", "Is a block device, not a file");
        case FileKind::Socket: return Translator::Translate("MessageBox", "Is a socket, not a file");
        case FileKind::Folder: return Translator::Translate("MessageBox", "Is a folder, not a file");
        // A missing path or an unnamed kind gets the general wording below.
        case FileKind::Missing:
        case FileKind::Other: break;
    }
    return Translator::Translate("MessageBox", "Is not a regular file");
}

}  // namespace km
