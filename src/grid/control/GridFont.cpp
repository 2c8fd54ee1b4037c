/*
 * Turns font descriptions into shared GridFont objects that carry a QFont and its metrics, and
 * converts Qt fonts back into descriptions. Intern keeps one object per distinct description for
 * the rest of the program. Each object caches the line height, the ascent and the widths of texts
 * it has measured.
 */
#include "grid/control/GridFont.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>

namespace km {
namespace {

// Bounded so that a grid showing ever new texts cannot grow it without end.
constexpr size_t kWidthCacheLimit = 20000;

// Descriptions that differ only in fields left out of this key share one interned font.
struct LogFontLess {
    bool operator()(const LogFont& a, const LogFont& b) const {
        auto key = [](const LogFont& f) {
            return std::tie(f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight, f.lfItalic,
                            f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfFaceName);
        };
        return key(a) < key(b);
    }
};

// Starts from the application font when a QGuiApplication exists. An empty face name or a zero
// height keeps that font's family or size. A height of either sign becomes a pixel size, and a
// weight of zero or less becomes 400.
QFont MakeQFont(const LogFont& lf) {
    QFont font = QGuiApplication::instance() ? QGuiApplication::font() : QFont();
    if (!lf.lfFaceName.empty())
        font.setFamily(QString::fromStdU16String(lf.lfFaceName));
    if (lf.lfHeight != 0)
        font.setPixelSize(std::abs(lf.lfHeight));
    int weight = lf.lfWeight <= 0 ? 400 : std::clamp(lf.lfWeight, 1, 1000);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    return font;
}

}  // namespace

GridFont::GridFont(const LogFont& lf) : log_(lf), font_(MakeQFont(lf)), metrics_(font_) {
    lineHeight_ = metrics_.height();
    ascent_ = metrics_.ascent();
}

const GridFont* GridFont::Intern(const LogFont& lf) {
    // Entries are never removed, so the returned pointers stay valid until the program ends.
    static std::map<LogFont, std::unique_ptr<GridFont>, LogFontLess> fonts;
    auto it = fonts.find(lf);
    if (it == fonts.end())
        it = fonts.emplace(lf, std::unique_ptr<GridFont>(new GridFont(lf))).first;
    return it->second.get();
}

LogFont GridFont::FromQFont(const QFont& font) {
    LogFont lf;
    int pixels = font.pixelSize();
    // Example: a 12-point font at 96 dpi gives lround(12*96/72) = 16 pixels, stored as lfHeight
    // -16. MakeQFont turns that back into a pixel size of 16.
    if (pixels <= 0) {
        qreal dpi = 96.0;
        if (QGuiApplication::instance() && QGuiApplication::primaryScreen())
            dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
        pixels = static_cast<int>(std::lround(font.pointSizeF() * dpi / 72.0));
    }
    lf.lfHeight = -pixels;
    lf.lfWeight = static_cast<int>(font.weight());
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    lf.lfFaceName = font.family().toStdU16String();
    return lf;
}

int GridFont::TextWidth(std::u16string_view text) const {
    // Empty text is answered without touching the cache.
    if (text.empty())
        return 0;
    std::u16string key(text);
    auto it = widths_.find(key);
    if (it != widths_.end())
        return it->second;
    // When the cache reaches 20000 entries it is emptied completely before the new width goes in,
    // so it never grows past that limit.
    if (widths_.size() >= kWidthCacheLimit)
        widths_.clear();
    QString s = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    int w = metrics_.horizontalAdvance(s);
    widths_.emplace(std::move(key), w);
    return w;
}

}  // namespace km
