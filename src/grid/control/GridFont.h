#pragma once
// Fonts of grid cells are interned: every cell that asks for the same
// description shares one GridFont, which holds the QFont and its metrics.
// Tens of thousands of cells thus cost one pointer each, and measuring a
// text the grid has already seen is a hash lookup.

#include "grid/control/LogFont.h"

#include <QFont>
#include <QFontMetrics>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace km {

class GridFont {
public:
    // The shared font for a description; lives until the program ends.
    static const GridFont* Intern(const LogFont& lf);
    // The description of a Qt font (the application's font for the default cells).
    static LogFont FromQFont(const QFont& font);

    const LogFont& Log() const { return log_; }
    const QFont& Font() const { return font_; }
    const QFontMetrics& Metrics() const { return metrics_; }
    bool IsItalic() const { return log_.lfItalic != 0; }
    bool IsVertical() const { return log_.lfEscapement == 900 || log_.lfEscapement == -900; }

    // Width of a single line as drawn with this font, cached.
    int TextWidth(std::u16string_view text) const;
    int LineHeight() const { return lineHeight_; }
    int Ascent() const { return ascent_; }

private:
    explicit GridFont(const LogFont& lf);

    LogFont log_;
    QFont font_;
    QFontMetrics metrics_;
    int lineHeight_ = 0;
    int ascent_ = 0;
    mutable std::unordered_map<std::u16string, int> widths_;
};

}  // namespace km
