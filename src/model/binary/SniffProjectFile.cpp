#include "model/binary/SniffProjectFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "model/Project.h"
#include "platform/UserPrompt.h"

namespace km {

namespace {

void ShowPathMessage(bool showMessages, const char* templ, const std::u16string& path) {
    if (showMessages)
        ShowMessage(FormatTranslatedMessage("MessageBox", templ, path));
}

// Opens for reading while keeping writers out, as the binary reader does.
std::FILE* OpenShared(const std::u16string& path) {
    const std::string utf8 = WideToUtf8(path);
    int fd = ::open(utf8.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
}

}  // namespace

int SniffProjectBytes(const unsigned char* first40) {
    if (Project::IsKnownFileHeader(first40))
        return kProjectFileBinary;
    if (first40[0] == 0x1F && first40[1] == 0x8B)
        return kProjectFileCompressedXml;
    if (std::memcmp(first40, "<?xml", 5) == 0)
        return kProjectFilePlainXml;
    return kProjectFileUnknown;
}

int SniffProjectFile(const std::u16string& path, std::FILE* file, bool showMessages) {
    std::FILE* opened = nullptr;
    if (!file) {
        opened = OpenShared(path);
        if (!opened) {
            ShowPathMessage(showMessages, "Cannot open file '%1%'", path);
            return kProjectFileUnknown;
        }
        file = opened;
    } else if (std::fseek(file, 0, SEEK_SET) != 0) {
        ShowPathMessage(showMessages, "Cannot seek in file '%1%'", path);
        return kProjectFileUnknown;
    }
    unsigned char first[kProjectFileProbeSize];
    const size_t got = std::fread(first, 1, sizeof(first), file);
    if (opened)
        std::fclose(opened);
    if (got < sizeof(first)) {
        ShowPathMessage(showMessages, "Cannot read file '%1%'", path);
        return kProjectFileUnknown;
    }
    const int format = SniffProjectBytes(first);
    if (format == kProjectFileUnknown && showMessages)
        ShowMessage(Translator::Translate("MessageBox", "Unsupported file format"));
    return format;
}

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

void ShowProjectReadError(int code) {
    ShowMessage(ProjectReadErrorText(code));
}

}  // namespace km
