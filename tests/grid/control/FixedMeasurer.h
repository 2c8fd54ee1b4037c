#pragma once
// Text sizes that do not depend on the installed fonts: every character is
// `charWidth` pixels wide (bold ones one more) and a line `lineHeight` high,
// unless a test gives its own widths.

#include "grid/control/TextMeasurer.h"

#include <functional>
#include <memory>

namespace km::test {

class FixedMeasurer : public TextMeasurer {
public:
    FixedMeasurer(int charWidth = 7, int lineHeight = 16) : charWidth_(charWidth), lineHeight_(lineHeight) {}
    std::function<int(std::u16string_view)> width;  // overrides the per-character width

    QSize LineExtent(const GridFont& font, std::u16string_view line) const override {
        if (width)
            return {width(line), lineHeight_};
        int perChar = charWidth_ + (font.Log().lfWeight > 500 ? 1 : 0);
        return {perChar * static_cast<int>(line.size()), lineHeight_};
    }

private:
    int charWidth_;
    int lineHeight_;
};

inline std::shared_ptr<FixedMeasurer> MakeMeasurer(int charWidth = 7, int lineHeight = 16) {
    return std::make_shared<FixedMeasurer>(charWidth, lineHeight);
}

}  // namespace km::test
