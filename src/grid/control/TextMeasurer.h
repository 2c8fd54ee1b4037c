#pragma once
// Every size the grid derives from text (default cell sizes, cell extents,
// automatic sizing) is measured through this interface, so that layout can
// be checked with a fixed measurer independent of the installed fonts.

#include "grid/control/GridFont.h"

#include <QSize>

#include <memory>
#include <string_view>

namespace km {

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // Width and height of one line of text in the font.
    virtual QSize LineExtent(const GridFont& font, std::u16string_view line) const = 0;
};

// Measures with the font's real metrics (what the screen shows).
class QtTextMeasurer : public TextMeasurer {
public:
    QSize LineExtent(const GridFont& font, std::u16string_view line) const override;
    static std::shared_ptr<TextMeasurer> Shared();
};

}  // namespace km
