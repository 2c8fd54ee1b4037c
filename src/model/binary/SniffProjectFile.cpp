/*
 * Recognises a project file's format from its first kProjectFileProbeSize bytes, and turns
 * recognition failures and the project readers' error codes into the translated text the caller
 * shows. SniffProjectFile either borrows the caller's open stream, seeking it to the start and
 * leaving it open, or opens the path itself under a non-blocking shared lock and closes it again
 * before returning. In both cases it reads the probe and hands the bytes to SniffProjectBytes. The
 * SniffResult it returns carries a failure kind and a reason, and SniffFailureText joins a
 * headline chosen by that kind with a detail line built from the path and that reason.
 * ProjectReadErrorText and ProjectReadReason do the same for reader codes, keeping the reader's
 * own words to one line.
 */
#include "model/binary/SniffProjectFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/FileMessageDetail.h"
#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "model/Project.h"

namespace km {

namespace {

// A reader's words end up in a message box: a line of them is plenty.
constexpr size_t kMaxReasonChars = 400;

// Opens for reading while keeping writers out, as the binary reader does.
std::FILE* OpenShared(const std::u16string& path) {
    // The path arrives as UTF-16, while open takes a byte path, so it is converted to UTF-8 first.
    const std::string utf8 = WideToUtf8(path);
    // O_CLOEXEC keeps the descriptor from passing into any child process started while it is open.
    int fd = ::open(utf8.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // A shared lock lives alongside other shared locks but fails at once, rather than waiting,
    // while an exclusive lock is held; the caller builds its reason from errno.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    // On success the stream owns the descriptor, and fclose will close it; only when fdopen fails
    // must the descriptor be closed by hand.
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
}

}  // namespace

// The checks run in this order, and the first match wins: the binary header, then the two leading
// bytes that mark compressed XML, then a plain XML declaration. The caller guarantees 40 readable
// bytes, so the indexing and the five-byte compare stay inside them.
int SniffProjectBytes(const unsigned char* first40) {
    if (Project::IsKnownFileHeader(first40))
        return kProjectFileBinary;
    if (first40[0] == 0x1F && first40[1] == 0x8B)
        return kProjectFileCompressedXml;
    if (std::memcmp(first40, "<?xml", 5) == 0)
        return kProjectFilePlainXml;
    return kProjectFileUnknown;
}

SniffResult SniffProjectFile(const std::u16string& path, std::FILE* file) {
    // Non-null only when this call opened the file itself; it marks the stream that must be closed
    // here.
    std::FILE* opened = nullptr;
    if (!file) {
        opened = OpenShared(path);
        if (!opened)
            return {kProjectFileUnknown, SniffFailure::CannotOpen, SystemReason(errno)};
        file = opened;
    } else if (std::fseek(file, 0, SEEK_SET) != 0) {
        return {kProjectFileUnknown, SniffFailure::CannotSeek, SystemReason(errno)};
    }
    unsigned char first[kProjectFileProbeSize];
    // Cleared so that an error flag with no errno set gives 0, not a stale code from an earlier
    // call; the reason then falls back to the byte count.
    errno = 0;
    const size_t got = std::fread(first, 1, sizeof(first), file);
    // Taken before fclose, which could overwrite errno.
    const int readError = std::ferror(file) ? errno : 0;
    // Closing the stream this call opened also drops the shared lock taken in OpenShared.
    if (opened)
        std::fclose(opened);
    // A 12-byte file, for example, reads got = 12 with no error, so the reason says it holds only
    // 12 bytes; a failed read reports the system's text instead.
    if (got < sizeof(first)) {
        return {kProjectFileUnknown, SniffFailure::CannotRead,
                readError != 0 ? SystemReason(readError)
                               : FormatTranslatedMessageInt("MessageBox", "The file holds only %1% bytes.",
                                                            static_cast<long long>(got))};
    }
    // Recognition runs only on a full probe.
    const int format = SniffProjectBytes(first);
    if (format == kProjectFileUnknown)
        return {format, SniffFailure::UnknownFormat,
                Translator::Translate("MessageBox", "Its first bytes are not those of a project file.")};
    return {format, SniffFailure::None, {}};
}

// The headline depends on the failure kind; None returns the empty string, which tells the caller
// there is nothing to show.
std::u16string SniffFailureText(const SniffResult& sniffed, const std::u16string& path) {
    std::u16string first;
    switch (sniffed.failure) {
        case SniffFailure::None: return {};
        case SniffFailure::CannotOpen:
            first = FormatTranslatedMessage("MessageBox", "Cannot open file '%1%'", path);
            break;
        case SniffFailure::CannotSeek:
            first = FormatTranslatedMessage("MessageBox", "Cannot seek in file '%1%'", path);
            break;
        case SniffFailure::CannotRead:
            first = FormatTranslatedMessage("MessageBox", "Cannot read file '%1%'", path);
            break;
        case SniffFailure::UnknownFormat:
            first = Translator::Translate("MessageBox", "Unsupported file format");
            break;
    }
    // Every failure gets the same second line, naming the file and the reason carried in the
    // result.
    return first + u"\n" + FileDetailLine(path, sniffed.reason);
}

// Only 996, 997 and 998 have their own headlines; any other value, including 0 or a negative one,
// falls to the generic text.
std::u16string ProjectReadErrorText(int code) {
    switch (code) {
        case 996: return Translator::Translate("MessageBox", "Error reading XML data file");
        case 997: return Translator::Translate("MessageBox", "Invalid Kestrelmonde file");
        case 998:
            return Translator::Translate("MessageBox",
                                         "This data file needs a newer version of Kestrelmonde");
        default: return Translator::Translate("MessageBox", "Cannot read data from file");
    }
}

std::u16string ProjectReadReason(int code, const std::string& readerText) {
    std::u16string reason = Utf8ToWide(readerText);
    // With empty reader text, code 42 for example yields the translated "Read error 42." as the
    // reason.
    if (reason.empty())
        reason = FormatTranslatedMessageInt("MessageBox", "Read error %1%.", code);
    // The cut counts UTF-16 units: a 1000-unit text keeps its first 400 units and gains "..." at
    // the end.
    if (reason.size() > kMaxReasonChars)
        reason = reason.substr(0, kMaxReasonChars) + u"...";
    return reason;
}

// Headline from the code, then the detail line with the path and the shortened reason, joined by a
// newline.
std::u16string ProjectReadErrorText(int code, const std::u16string& path, const std::string& readerText) {
    return ProjectReadErrorText(code) + u"\n" + FileDetailLine(path, ProjectReadReason(code, readerText));
}

}  // namespace km
