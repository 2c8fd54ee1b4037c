/*
 * Implements how every grid cell is measured, painted, printed and copied, using only the virtual
 * getters that derived cells supply. Unset appearance values are taken from the default cell the
 * grid holds for the cell's fixed kind. Draw paints in layers: background and selection, the
 * fixed-cell header look, the image, the sort arrow, then the text in what remains. Each step
 * narrows the rectangle for the next. Rectangles arrive with inclusive bounds and are widened by
 * one pixel where a fill must cover the last column and row.
 */
#include "grid/control/CGridCellBase.h"

#include "grid/control/CGridDefaultCell.h"
#include "grid/control/GridFont.h"
#include "grid/control/GridPainting.h"
#include "grid/control/GridStore.h"
#include "grid/control/TextMeasurer.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace km {
namespace {

// Moves right and bottom out by one so fills reach the inclusive edge. For example, {0,0,9,9}
// becomes {0,0,10,10}. Shrink undoes it.
GridRect Grow(GridRect r) {
    ++r.right;
    ++r.bottom;
    return r;
}

GridRect Shrink(GridRect r) {
    --r.right;
    --r.bottom;
    return r;
}

}  // namespace

const GridCellClass* CGridCellBase::ClassRecord() {
    static const GridCellClass record{"CGridCellBase", nullptr, nullptr};
    return &record;
}

CGridCellBase& CGridCellBase::operator=(const CGridCellBase& other) {
    // Assigning a cell to itself would reset values through the setters, so it returns at once.
    if (this == &other)
        return *this;
    SetGrid(other.GetGrid());
    SetText(other.GetText());
    SetImage(other.GetImage());
    SetData(other.GetData());
    SetState(other.GetState());
    // GetFormat and GetMargin return resolved values, so the target receives explicit values even
    // where the source was inheriting them.
    SetFormat(other.GetFormat());
    SetTextColor(other.GetTextColor());
    SetBackColor(other.GetBackColor());
    // A default font is copied as null so the target keeps following the default cell rather than
    // freezing its current font.
    SetFont(other.IsDefaultFont() ? nullptr : &other.GetFont());
    SetMargin(other.GetMargin());
    return *this;
}

void CGridCellBase::SetEditable(bool editable) {
    if (editable)
        state_ |= GVIS_EDITABLE;
    else
        state_ &= ~GVIS_EDITABLE;
}

CGridDefaultCell* CGridCellBase::GetDefaultCell() const {
    GridStore* grid = GetGrid();
    if (!grid)
        return nullptr;
    // The fixed-row and fixed-column bits together select one of the grid's four default cells.
    return grid->GetDefaultCell(IsFixedRow(), IsFixedCol());
}

void CGridCellBase::Reset() {
    state_ = 0;
    rightAligned_ = 0;
    centred_ = 0;
}

uint32_t CGridCellBase::GetDrawFormat() const {
    uint32_t format = GetFormat();
    // For example, a format with DT_CENTER on a cell flagged right-aligned but not centred becomes
    // DT_RIGHT only.
    format = IsRightAligned() ? (format | DT_RIGHT) : (format & ~DT_RIGHT);
    format = IsCentred() ? (format | DT_CENTER) : (format & ~DT_CENTER);
    return format;
}

std::u16string CGridCellBase::GetDrawText() const {
    std::u16string text = GetText();
    const GridFont* font = GetFontObject();
    if (font && font->IsItalic() && IsRightAligned())
        text += u' ';
    return text;
}

bool CGridCellBase::ImageSize(QSize& size) const {
    GridStore* grid = GetGrid();
    return grid && GetImage() >= 0 && grid->GetImageSize(GetImage(), size);
}

bool CGridCellBase::Draw(QPainter* dc, int row, int col, GridRect rect, bool erase) {
    GridStore* grid = GetGrid();
    // Returns false, painting nothing, without a grid, a painter, a positive size or a default
    // cell.
    if (!grid || !dc || rect.Width() <= 0 || rect.Height() <= 0)
        return false;
    CGridDefaultCell* def = GetDefaultCell();
    if (!def)
        return false;
    QPainter& p = *dc;
    const SystemColors& sys = grid->GetSystemColors();
    bool gridLines = grid->GetGridLineMode() != GVL_NONE;

    COLORREF text = GetTextColor() != CLR_DEFAULT ? GetTextColor() : def->GetTextColor();
    COLORREF back;
    if (GetBackColor() != CLR_DEFAULT) {
        back = GetBackColor();
        // An explicit back colour always paints, even when the caller asked for no erase.
        erase = true;
    } else {
        back = def->GetBackColor();
    }

    if (IsFocused() || IsDropHighlighted()) {
        if (IsSelected()) {
            back = sys.highlight;
            text = sys.highlightText;
            erase = true;
        }
        // The focus fill covers the grown rectangle. With grid lines it shrinks back before the
        // focus frame, so the frame sits inside the lines. Without grid lines the shrink happens
        // after.
        rect = Grow(rect);
        if (erase) {
            if (IsReadOnly())
                FillSolidRect(p, rect, back);
            else
                FillEditable(p, rect, back);
        }
        if (gridLines)
            rect = Shrink(rect);
        if (grid->GetFrameFocusCell()) {
            GridRect client = grid->GetClientRect();
            // The frame is clipped to the client area so a partly scrolled-off cell still shows
            // its visible edges.
            GridRect frame{std::max(rect.left, client.left), std::max(rect.top, client.top),
                           std::min(rect.right, client.right), std::min(rect.bottom, client.bottom)};
            FrameRect(p, frame, text);
        }
        if (!gridLines)
            rect = Shrink(rect);
    } else if (IsSelected()) {
        FillSolidRect(p, Grow(rect), sys.highlight);
        text = sys.highlightText;
    } else if (erase) {
        if (IsReadOnly()) {
            FillSolidRect(p, Grow(rect), back);
            // Read-only cells get a dark right and bottom edge drawn over the fill.
            DrawLine(p, rect.right, rect.top, rect.right, rect.bottom, sys.darkShadow3D);
            DrawLine(p, rect.right, rect.bottom, rect.left, rect.bottom, sys.darkShadow3D);
        } else {
            FillEditable(p, rect, back);
        }
    }

    if (IsFixed() && gridLines) {
        CCellID focus = grid->GetFocusCell();
        bool highlighted =
            grid->GetTrackFocusCell() && grid->IsValid(focus) && (focus.row == row || focus.col == col);
        FillSolidRect(p, Grow(rect), back);
        // A header cell in row 0 or column 0 that shares a row or column with the tracked focus
        // cell is tinted orange.
        if (highlighted && (row == 0 || col == 0))
            FillSolidRect(p, Grow(rect), RGB(255, 193, 111));
        DrawLine(p, rect.right, rect.top, rect.right, rect.bottom, sys.darkShadow3D);
        DrawLine(p, rect.right, rect.bottom, rect.left, rect.bottom, sys.darkShadow3D);
    }

    const GridFont* font = GetFontObject();
    // With no font there is no text to place, so the background alone counts as a successful draw.
    if (!font)
        return true;

    int margin = GetMargin();
    rect.left += margin;
    rect.top += margin;
    rect.right -= margin;
    rect.bottom -= margin;
    rect = Grow(rect);

    QSize image;
    // The image is drawn only if it fits the margin-reduced area plus both margins; otherwise it
    // is skipped.
    if (ImageSize(image) && image.width() + 1 + rect.left <= rect.right + 2 * margin &&
        image.height() + 1 + rect.top <= rect.bottom + 2 * margin) {
        if (const QImage* picture = grid->GetImage(GetImage()))
            DrawGridImage(p, rect.left, rect.top, *picture);
    }

    // Only the header row's cell in the sort column gets an arrow. DrawSortArrow narrows rect so
    // the text stays clear of it.
    if (row == 0 && col == grid->GetSortColumn())
        DrawSortArrow(p, row, col, rect);

    // GetTextRect moves the left edge past the image, and derived cells move it further.
    GetTextRect(rect);
    rect = Grow(rect);

    uint32_t format = GetDrawFormat() | DT_NOPREFIX;
    const std::u16string& shown = GetText();
    // Italic right-aligned text gets a trailing blank, as GetDrawText does, so the slant is not
    // cut.
    if (font->IsItalic() && IsRightAligned())
        DrawCellText(p, *font, rect, shown + u' ', format, text);
    else
        DrawCellText(p, *font, rect, shown, format, text);
    return true;
}

int CGridCellBase::SortArrowWidth() const {
    const GridFont* font = GetFontObject();
    if (!font || font->IsVertical())
        return 0;
    // Matches the arrow size DrawSortArrow starts from. For example, an 'M' 16 pixels high gives
    // 12.
    return std::max(0, font->Metrics().boundingRect(QChar(u'M')).height() - 4);
}

void CGridCellBase::DrawSortArrow(QPainter& p, int /*row*/, int /*col*/, GridRect& rect) const {
    GridStore* grid = GetGrid();
    const GridFont* font = GetFontObject();
    if (!grid || !font)
        return;
    int size = font->Metrics().boundingRect(QChar(u'M')).height() - 4;
    // An arrow taller than the cell is cut to the cell's height less 4. It is skipped when that
    // leaves no size or when it would not fit the width.
    if (rect.Height() <= size)
        size = rect.Height() - 4;
    bool vertical = font->IsVertical();
    if (size + rect.left >= rect.right || size <= 0)
        return;
    int top = rect.bottom - size - 2;
    // A vertical font centres the arrow horizontally; otherwise it sits against the right edge, 2
    // pixels above the bottom.
    int left = vertical ? (rect.left - size + rect.right) / 2 : rect.right - size;
    const SystemColors& sys = grid->GetSystemColors();
    auto triangle = [&](int dx, int dy, COLORREF colour) {
        int l = left + dx, t = top + dy, r = left + size + dx, b = top + size + dy;
        int mid = l + size / 2;
        // Ascending sort draws the apex at the top, descending at the bottom.
        if (grid->GetSortAscending()) {
            DrawLine(p, l, b, mid, t, colour);
            DrawLine(p, mid, t, r, b, colour);
            DrawLine(p, r, b, l, b, colour);
        } else {
            DrawLine(p, l, t, mid, b, colour);
            DrawLine(p, mid, b, r, t, colour);
            DrawLine(p, r, t, l, t, colour);
        }
    };
    // The light triangle is drawn one pixel down-right first, and the shadow one over it, giving
    // an etched look.
    triangle(1, 1, sys.highlight3D);
    triangle(0, 0, sys.shadow3D);
    if (!vertical)
        rect.right -= size;
}

bool CGridCellBase::GetTextRect(GridRect& rect) {
    QSize image;
    if (ImageSize(image))
        rect.left += image.width() + GetMargin() + 1;
    return true;
}

QSize CGridCellBase::GetTextExtent(std::u16string_view text, const TextMeasurer* measurer) {
    GridStore* grid = GetGrid();
    CGridDefaultCell* def = GetDefaultCell();
    if (!measurer && grid && !text.empty())
        measurer = &grid->Measurer();
    // Empty text, or no measurer at all, answers with the default cell's size, or 0 by 0 without
    // one.
    if (!measurer || text.empty()) {
        if (!def)
            return QSize(0, 0);
        return QSize(def->GetWidth(), def->GetHeight());
    }
    const GridFont* font = GetFontObject();
    // A cell without a font object interns its LogFont so that measuring still has a font.
    if (!font)
        font = GridFont::Intern(GetFont());
    QSize size;
    uint32_t format = GetFormat();
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
        size = measurer->LineExtent(*font, text);
    } else {
        // The widest line gives the width; each line adds a line's height.
        int width = 0, height = 0;
        size_t start = 0;
        while (true) {
            // For example, "ab\nlonger" is measured as the width of "longer" and the height of two
            // lines.
            size_t end = text.find(u'\n', start);
            QSize line = measurer->LineExtent(
                *font, text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos
                                                                           : end - start));
            width = std::max(width, line.width());
            height += line.height();
            if (end == std::u16string_view::npos)
                break;
            start = end + 1;
        }
        size = QSize(width, height);
    }
    int margin = GetMargin();
    size.rwidth() += 2 * margin;
    size.rheight() += 2 * margin;
    // Margins go on all sides before a vertical font swaps the axes, and the new height gets four
    // more margins. For example, 40x14 with margin 2 gives 44x18, then 18x44, then 18x52.
    if (font->IsVertical()) {
        size.transpose();
        size.rheight() += 4 * margin;
    }
    return size;
}

QSize CGridCellBase::GetCellExtent(const TextMeasurer* measurer) {
    QSize text = GetTextExtent(GetText(), measurer);
    QSize image(0, 0);
    QSize picture;
    if (ImageSize(picture)) {
        int margin = GetMargin();
        // The gap between image and text is added only when the text measures wider than its two
        // margins.
        image.setWidth(picture.width() + (text.width() > 2 * margin ? margin : 0));
        image.setHeight(picture.height() + 2 * margin);
    }
    // One extra pixel in each direction covers the inclusive right and bottom bounds.
    return QSize(text.width() + image.width() + 1, std::max(text.height(), image.height()) + 1);
}

bool CGridCellBase::PrintCell(QPainter* dc, int row, int col, GridRect rect) {
    GridStore* grid = GetGrid();
    if (!grid || !dc || rect.Width() <= 0 || rect.Height() <= 0)
        return false;
    QPainter& p = *dc;
    const SystemColors& sys = grid->GetSystemColors();
    COLORREF text = RGB(0, 0, 0);
    bool hasBack = false;
    COLORREF back = 0;
    // Without shaded printing nothing is filled, and the text stays black.
    if (grid->GetShadedPrintOut()) {
        CGridDefaultCell* def = GetDefaultCell();
        if (!def)
            return false;
        // Fixed cells always print a background. Other cells print one only when their own colour
        // differs from the default cell's.
        if (IsFixed()) {
            back = GetBackColor() != CLR_DEFAULT ? GetBackColor() : def->GetBackColor();
            hasBack = true;
        } else if (GetBackColor() != CLR_DEFAULT && GetBackColor() != def->GetBackColor()) {
            back = GetBackColor();
            hasBack = true;
        }
        text = GetBackColor() != CLR_DEFAULT ? GetTextColor() : def->GetTextColor();
        if (text == CLR_DEFAULT)
            text = def->GetTextColor();
        bool monochrome = p.device() && p.device()->colorCount() == 2;
        if (monochrome && !hasBack)
            text = RGB(static_cast<int>(GetRValue(text) * 0.30), static_cast<int>(GetGValue(text) * 0.59),
                       static_cast<int>(GetBValue(text) * 0.11));
        if (hasBack)
            FillSolidRect(p, Grow(rect), back);
    }
    if (IsFixed() && grid->GetGridLineMode() != GVL_NONE) {
        // Fixed cells get a raised border, light on top and left and dark on right and bottom. The
        // text area then moves in by one pixel on each side.
        DrawLine(p, rect.right, rect.top, rect.left, rect.top, sys.highlight3D);
        DrawLine(p, rect.left, rect.top, rect.left, rect.bottom, sys.highlight3D);
        DrawLine(p, rect.right, rect.top, rect.right, rect.bottom, sys.darkShadow3D);
        DrawLine(p, rect.right, rect.bottom, rect.left, rect.bottom, sys.darkShadow3D);
        rect.left += 1;
        rect.top += 1;
        rect.right -= 1;
        rect.bottom -= 1;
    }
    int margin = GetMargin();
    // Only horizontal margins are applied here; the image is placed at rect.top.
    rect.left += margin;
    rect.right -= margin;
    QSize image;
    if (ImageSize(image) && image.width() + 1 + rect.left <= rect.right + 2 * margin &&
        image.height() + 1 + rect.top <= rect.bottom + 2 * margin) {
        if (const QImage* picture = grid->GetImage(GetImage()))
            DrawGridImage(p, rect.left, rect.top, *picture);
        // The text starts after the image and one margin.
        rect.left += image.width() + margin;
    }
    const GridFont* font = GetFontObject();
    if (font)
        DrawCellText(p, *font, rect, GetText(), GetDrawFormat() | DT_NOPREFIX, text);
    (void)row;
    (void)col;
    return true;
}

bool CGridCellBase::Edit(int, int, GridRect, QPoint, unsigned, unsigned) {
    // Plain cells are not editable in place; CGridCell overrides this.
    return false;
}

bool CGridCellBase::ValidateEdit(const std::u16string&) {
    return true;
}

bool CGridCellBase::OnSetCursor() {
    if (GridStore* grid = GetGrid())
        grid->SetArrowCursor();
    return true;
}

}  // namespace km
