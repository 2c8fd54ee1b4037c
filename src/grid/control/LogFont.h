#pragma once
// A font description in the shape the rows, the exporters and the cells
// exchange: copied, one field changed (weight, italic, underline) and given
// back to a cell.

#include <cstdint>
#include <string>

namespace km {

struct LogFont {
    int32_t lfHeight = 0;  // < 0: character height in pixels; > 0: cell height
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;  // tenths of a degree; 900 = vertical text
    int32_t lfOrientation = 0;
    int32_t lfWeight = 400;  // 400 normal, 700 bold
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    std::u16string lfFaceName;

    bool operator==(const LogFont&) const = default;
};

}  // namespace km
