/*
 * Measures with the font's real metrics: the width depends on the text, while the height is the
 * font's line height whatever the text.
 */
#include "grid/control/TextMeasurer.h"

namespace km {

QSize QtTextMeasurer::LineExtent(const GridFont& font, std::u16string_view line) const {
    return {font.TextWidth(line), font.LineHeight()};
}

std::shared_ptr<TextMeasurer> QtTextMeasurer::Shared() {
    // Created once on first call and handed out to every caller.
    static std::shared_ptr<TextMeasurer> measurer = std::make_shared<QtTextMeasurer>();
    return measurer;
}

}  // namespace km
