#include "core/FileMessageDetail.h"

#include <cstring>

#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "platform/FileKind.h"

namespace km {

std::u16string FileDetailLine(const std::u16string& path, const std::u16string& reason) {
    return FormatTranslatedMessageArgs("MessageBox", "File '%1%': %2%", {path, reason});
}

std::u16string SystemReason(int error) {
    return error == 0 ? std::u16string() : Utf8ToWide(std::strerror(error));
}

std::u16string FileFailureReason(const std::u16string& path, int error) {
    if (error != kNotAFileError)
        return SystemReason(error);
    switch (FileKindAt(WideToUtf8(path))) {
        case FileKind::Regular: return SystemReason(error);
        case FileKind::NamedPipe: return Translator::Translate("MessageBox", "Is a named pipe, not a file");
        case FileKind::CharacterDevice:
            return Translator::Translate("MessageBox", "Is a character device, not a file");
        case FileKind::BlockDevice:
            return Translator::Translate("MessageBox", "Is a block device, not a file");
        case FileKind::Socket: return Translator::Translate("MessageBox", "Is a socket, not a file");
        case FileKind::Folder: return Translator::Translate("MessageBox", "Is a folder, not a file");
        case FileKind::Missing:
        case FileKind::Other: break;
    }
    return Translator::Translate("MessageBox", "Is not a regular file");
}

}  // namespace km
