#include "shell/common/DisplayLabel.h"

#include <algorithm>

namespace km {
namespace {

// Cut after kMaxLabelCharacters, never between the halves of a surrogate pair.
QString Cut(QString text, bool longer) {
    if (text.size() <= kMaxLabelCharacters && !longer)
        return text;
    qsizetype keep = std::min(text.size(), kMaxLabelCharacters);
    if (keep > 0 && keep < text.size() && text[keep - 1].isHighSurrogate())
        --keep;
    text.truncate(keep);
    text += QChar(0x2026);
    return text;
}

}  // namespace

QString DisplayLabel(const std::string& utf8) {
    // Only the bytes that can hold the label's characters are decoded: a
    // character takes at most 4 of them.
    const size_t bytes = std::min(utf8.size(), static_cast<size_t>(kMaxLabelCharacters) * 4 + 4);
    return Cut(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(bytes)), bytes < utf8.size());
}

QString DisplayLabel(const std::u16string& text) {
    const size_t units = std::min(text.size(), static_cast<size_t>(kMaxLabelCharacters) + 1);
    return Cut(QString::fromUtf16(text.data(), static_cast<qsizetype>(units)), units < text.size());
}

}  // namespace km
