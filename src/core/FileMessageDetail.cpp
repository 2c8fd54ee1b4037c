#include "core/FileMessageDetail.h"

#include <cstring>

#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"

namespace km {

std::u16string FileDetailLine(const std::u16string& path, const std::u16string& reason) {
    return FormatTranslatedMessageArgs("MessageBox", "File '%1%': %2%", {path, reason});
}

std::u16string SystemReason(int error) {
    return error == 0 ? std::u16string() : Utf8ToWide(std::strerror(error));
}

}  // namespace km
