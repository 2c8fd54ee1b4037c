/*
 * Draws the grid's basic shapes with a QPainter: solid and patterned fills, one-pixel lines and
 * frames, the two tick images and aligned cell text. Rectangles are GridRect values whose right
 * and bottom edges are exclusive. QRect width and height are found by subtracting the edges.
 * Patterned brushes and tick images are built on first use and kept in function-local statics.
 * DrawCellText leaves the painter's font and pen set to the cell's, and restores only the clip it
 * changes.
 */
#include "grid/control/GridPainting.h"

#include "grid/control/GridFont.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QString>

#include <unordered_map>

namespace km {
namespace {

// Right and bottom are exclusive, so {2, 3, 10, 7} becomes a QRect at (2, 3) that is 8 wide and 4
// high.
QRect ToQRect(const GridRect& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Builds one opaque 8 x 8 tile from the table: set bits take the cell colour and clear bits take
// grey. The brush repeats the tile across the fill.
QImage MakeEditablePattern(COLORREF colour) {
    // Rows top to bottom; the leftmost pixel is the highest bit, a 0 bit is grey.
    static const unsigned char bits[8] = {0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xFF, 0xFF, 0xFF};
    QImage image(8, 8, QImage::Format_RGB32);
    QRgb back = ToQColor(colour).rgb();
    QRgb grey = qRgb(0x80, 0x80, 0x80);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, (bits[y] >> (7 - x)) & 1 ? back : grey);
    return image;
}

const QBrush& EditableBrush(COLORREF colour) {
    // Keeps one brush per colour, so each pattern image is built only once per colour.
    static std::unordered_map<COLORREF, QBrush> brushes;
    auto it = brushes.find(colour);
    if (it == brushes.end()) {
        // Once more than 256 colours are cached, the whole cache is emptied before the next one is
        // added. That frees earlier brushes, so a returned reference is good only until the next
        // call.
        if (brushes.size() > 256)
            brushes.clear();
        it = brushes.emplace(colour, QBrush(MakeEditablePattern(colour))).first;
    }
    return it->second;
}

// Draws a green tick on a transparent 8 x 13 image. The short stroke is the points (0, 8), (1, 9)
// and (2, 10). Each point is plotted together with the pixel below it, so strokes are two pixels
// high.
QImage MakeTick(bool tall) {
    QImage image(8, 13, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QRgb green = qRgb(0, 128, 0);
    // A tick: a short stroke down to the bottom point and a long one up.
    int bottom = 11;
    int top = tall ? 1 : 5;
    auto plot = [&](int x, int y) {
        if (x >= 0 && x < 8 && y >= 0 && y < 13) {
            image.setPixel(x, y, green);
            if (y + 1 < 13)
                image.setPixel(x, y + 1, green);
        }
    };
    for (int i = 0; i < 3; ++i)
        plot(i, bottom - 3 + i);
    int rise = bottom - top;
    // Moves up rise/5 per column, using integer division. The tall tick (rise 10) gives y = 8, 6,
    // 4, 2, 0 for x = 3 to 7. The short tick (rise 6) gives 9, 8, 7, 6, 4.
    for (int x = 3; x < 8; ++x)
        plot(x, bottom - 1 - (x - 2) * rise / 5);
    return image;
}

}  // namespace

void FillSolidRect(QPainter& p, const GridRect& rect, COLORREF colour) {
    // An empty or inverted rectangle draws nothing.
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    p.fillRect(ToQRect(rect), ToQColor(colour));
}

void DrawLine(QPainter& p, int x1, int y1, int x2, int y2, COLORREF colour) {
    QColor c = ToQColor(colour);
    // Horizontal and vertical lines are filled as one-pixel rectangles that cover the start point
    // but not the end point. Going left, (5, 0) to (2, 0) fills x = 3 to 5.
    if (y1 == y2) {
        if (x2 > x1)
            p.fillRect(QRect(x1, y1, x2 - x1, 1), c);
        else if (x1 > x2)
            p.fillRect(QRect(x2 + 1, y1, x1 - x2, 1), c);
    } else if (x1 == x2) {
        if (y2 > y1)
            p.fillRect(QRect(x1, y1, 1, y2 - y1), c);
        else
            p.fillRect(QRect(x1, y2 + 1, 1, y1 - y2), c);
    } else {
        // Any other line uses a zero-width cosmetic pen with antialiasing off. save and restore
        // give back the caller's pen and render hints.
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(c, 0));
        p.drawLine(x1, y1, x2, y2);
        p.restore();
    }
}

void FrameRect(QPainter& p, const GridRect& r, COLORREF colour) {
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    QColor c = ToQColor(colour);
    // Draws four one-pixel strips along the inside edges, so each corner is filled twice.
    int w = r.right - r.left, h = r.bottom - r.top;
    p.fillRect(QRect(r.left, r.top, w, 1), c);
    p.fillRect(QRect(r.left, r.bottom - 1, w, 1), c);
    p.fillRect(QRect(r.left, r.top, 1, h), c);
    p.fillRect(QRect(r.right - 1, r.top, 1, h), c);
}

void FillEditable(QPainter& p, const GridRect& rect, COLORREF colour) {
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    // Tiles start at the brush origin plus multiples of 8. With left = 13 the origin is 5, so a
    // tile begins at x = 13. The caller's origin is put back after the fill.
    QPoint oldOrigin = p.brushOrigin();
    // The remainders keep the sign of the dividend, so the pattern starts
    // at the cell's corner on either side of the origin.
    p.setBrushOrigin(rect.left % 8, rect.top % 8);
    p.fillRect(ToQRect(rect), EditableBrush(colour));
    p.setBrushOrigin(oldOrigin);
}

void DrawGridImage(QPainter& p, int x, int y, const QImage& image) {
    p.drawImage(x, y, image);
}

const QImage& TickImage(int index) {
    // Both ticks are built on the first call and kept for the program's life. Index 0 gives the
    // tall tick; any other index gives the short one.
    static const QImage tall = MakeTick(true);
    static const QImage shorter = MakeTick(false);
    return index == 0 ? tall : shorter;
}

void DrawCellText(QPainter& p, const GridFont& font, const GridRect& rect, std::u16string_view text,
                  uint32_t format, COLORREF colour) {
    if (text.empty())
        return;
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    // fromRawData wraps the UTF-16 buffer without copying it, so s and shown are used only within
    // this call, while text is alive.
    QString s = QString::fromRawData(reinterpret_cast<const QChar*>(text.data()),
                                     static_cast<qsizetype>(text.size()));
    // Only text without DT_SINGLELINE that contains a newline goes to Qt's word-wrapping layout.
    // That path is always top-aligned and skips the ellipsis and clipping below.
    bool singleLine = format & DT_SINGLELINE;
    if (!singleLine && s.contains(QChar(u'\n'))) {
        // Several lines: leave the layout to Qt.
        int flags = Qt::TextWordWrap;
        flags |= (format & DT_CENTER)  ? Qt::AlignHCenter
                 : (format & DT_RIGHT) ? Qt::AlignRight
                                       : Qt::AlignLeft;
        flags |= Qt::AlignTop;
        p.setFont(font.Font());
        p.setPen(ToQColor(colour));
        p.drawText(QRect(rect.left, rect.top, width, height), flags, s);
        return;
    }
    int textWidth = font.TextWidth(text);
    QString shown;
    // Shortens with an ellipsis only when the format asks for it, the text overruns and the width
    // is positive. The width is then measured again from the shortened string, so alignment uses
    // the shown text.
    if ((format & DT_END_ELLIPSIS) && textWidth > width && width > 0) {
        shown = font.Metrics().elidedText(s, Qt::ElideRight, width);
        textWidth = font.Metrics().horizontalAdvance(shown);
    } else {
        shown = s;
    }
    int x = rect.left;
    // For centring, a width of 100 and a text width of 40 give x = left + 30. Text wider than the
    // rectangle lands left of rect.left when it is centred or right-aligned.
    if (format & DT_CENTER)
        x = rect.left + (width - textWidth) / 2;
    else if (format & DT_RIGHT)
        x = rect.right - textWidth;
    int lineHeight = font.LineHeight();
    int y = rect.top;
    // Vertical centring and bottom alignment apply only to single-line text; all other text sits
    // at the top.
    if (singleLine && (format & DT_VCENTER))
        y = rect.top + (height - lineHeight) / 2;
    else if (singleLine && (format & DT_BOTTOM))
        y = rect.bottom - lineHeight;

    // A clip is set only when the text would overrun the rectangle and DT_NOCLIP is absent.
    bool clip = !(format & DT_NOCLIP) &&
                (x < rect.left || x + textWidth > rect.right || y < rect.top || y + lineHeight > rect.bottom);
    if (p.font() != font.Font())
        p.setFont(font.Font());
    p.setPen(ToQColor(colour));
    if (clip) {
        // Overrunning text in an empty rectangle is not drawn at all.
        if (width <= 0 || height <= 0)
            return;
        bool hadClip = p.hasClipping();
        QRegion oldClip = p.clipRegion();
        // An existing clip is narrowed by intersection and restored afterwards. If there was none,
        // clipping is switched back off.
        p.setClipRect(QRect(rect.left, rect.top, width, height),
                      hadClip ? Qt::IntersectClip : Qt::ReplaceClip);
        // drawText at a point takes the baseline, so the ascent is added to the top.
        p.drawText(QPointF(x, y + font.Ascent()), shown);
        if (hadClip)
            p.setClipRegion(oldClip);
        else
            p.setClipping(false);
    } else {
        p.drawText(QPointF(x, y + font.Ascent()), shown);
    }
}

}  // namespace km
