#pragma once
// The drawing state that the chart algorithms were written against, kept over
// a QPainter: a current pen, brush and font that are selected and restored, a
// fresh context's black one-pixel pen, white brush and black text, text placed
// by its top-left corner (or by the chosen alignment), rectangles and
// ellipses that leave out their right and bottom edge, an empty frame drawing
// nothing, and a wide dotted pen drawing solid. Keeping these rules in one
// place stops Qt's own defaults from leaking into the chart geometry.

#include <QColor>
#include <QPoint>
#include <QString>

#include <string>
#include <vector>

class QPainter;

namespace km {

// A rectangle with an exclusive right and bottom edge.
struct ChartRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
};

enum class PenStyle { Solid, Dash, Dot, Null };

// Width 0 is the one-pixel pen; a dashed or dotted pen wider than one pixel
// draws solid.
struct ChartPen {
    PenStyle style = PenStyle::Solid;
    int width = 0;
    QColor color = QColor(0, 0, 0);
};

enum class BrushStyle { Solid, Null, DiagCross };

struct ChartBrush {
    BrushStyle style = BrushStyle::Solid;
    QColor color = QColor(255, 255, 255);
};

// height is the character cell height in pixels (ascent plus descent);
// escapement is the text direction in tenths of a degree, counter-clockwise.
struct ChartFont {
    int height = 16;
    int escapement = 0;
    int weight = 700;
    QString face = QStringLiteral("Arial");
};

// The bold "Arial" of the given cell height that chart texts use.
ChartFont ChartTextFont(int height, int escapement = 0);

struct ChartTextMetrics {
    int height = 0;
    int ascent = 0;
    int descent = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
};

// Text alignment flags, combined with |.
enum ChartTextAlign : unsigned {
    kAlignLeft = 0,
    kAlignRight = 2,
    kAlignCenter = 6,
    kAlignTop = 0,
    kAlignBottom = 8,
    kAlignBaseline = 24,
};

enum class BkMode { Transparent, Opaque };

class ChartDC {
public:
    // bitsPerPixel is what the target reports as its colour depth; the
    // extrapolation sector chooses its fill from it.
    ChartDC(QPainter& painter, int bitsPerPixel);
    ~ChartDC();
    ChartDC(const ChartDC&) = delete;
    ChartDC& operator=(const ChartDC&) = delete;

    int BitsPerPixel() const { return bitsPerPixel_; }

    // Each selection returns the object it replaces, to be selected again.
    ChartPen SelectPen(const ChartPen& pen);
    ChartBrush SelectBrush(const ChartBrush& brush);
    ChartFont SelectFont(const ChartFont& font);

    QColor SetTextColor(const QColor& color);
    BkMode SetBkMode(BkMode mode);
    unsigned SetTextAlign(unsigned align);

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Line(int x1, int y1, int x2, int y2);
    void Polyline(const std::vector<QPoint>& points);
    void Rectangle(int left, int top, int right, int bottom);
    void Ellipse(int left, int top, int right, int bottom);
    // Alternate fill, outlined with the current pen.
    void Polygon(const std::vector<QPoint>& points);
    // The wedge of the ellipse inscribed in the box that runs counter-clockwise
    // (as seen on the screen) from the ray through (x1, y1) to the ray through
    // (x2, y2), both rays from the box's centre; two rays of one direction
    // give the whole ellipse. Filled with the brush, outlined with the pen.
    void Pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);

    void FillRect(const ChartRect& rect, const QColor& color);
    // One-pixel frame just inside the rectangle.
    void FrameRect(const ChartRect& rect, const QColor& color);
    // Colour runs from the left (or top) edge to the right (or bottom) edge.
    void GradientRect(const ChartRect& rect, const QColor& from, const QColor& to, bool vertical);
    // Only the part of that gradient that lies in part.
    void GradientRect(const ChartRect& rect, const QColor& from, const QColor& to, bool vertical,
                      const ChartRect& part);
    // A shaded triangle; two of the three corners must share a colour (the
    // shape of every triangle the charts fill), else it is filled flat.
    void GradientTriangle(QPoint p0, const QColor& c0, QPoint p1, const QColor& c1, QPoint p2,
                          const QColor& c2);
    // The rectangle lightened by white at the constant alpha (0..255).
    void BlendWhite(const ChartRect& rect, int alpha);

    void TextOut(int x, int y, const std::u16string& text);
    ChartTextMetrics GetTextMetrics() const;
    int GetTextExtent(const std::u16string& text) const;

    void SelectClipRect(const ChartRect& rect);
    // Intersects the current clip with a polygon (winding fill).
    void IntersectClipPolygon(const std::vector<QPoint>& points);
    void RemoveClip();

private:
    void ApplyPen();
    void ApplyBrush();

    QPainter& painter_;
    int bitsPerPixel_;
    ChartPen pen_;
    ChartBrush brush_;
    ChartFont font_;
    QColor textColor_{0, 0, 0};
    QColor bkColor_{255, 255, 255};
    BkMode bkMode_ = BkMode::Opaque;
    unsigned textAlign_ = kAlignLeft | kAlignTop;
    QPoint position_;
};

}  // namespace km
