/*
 * Adds a style-drawn check box to the ordinary text cell and toggles its checked flag on a click
 * inside the box. Draw paints the text cell first, then remembers the rectangle it was given.
 * OnClick depends on that rectangle to turn a cell-relative point into a grid point and to locate
 * the box. Text and measured extent are moved or enlarged by the box's size plus margins.
 */
#include "grid/control/CGridCellCheck.h"

#include "grid/control/GridStore.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace km {

const GridCellClass* CGridCellCheck::ClassRecord() {
    static const GridCellClass record{"CGridCellCheck", CGridCell::ClassRecord(),
                                      []() -> CGridCellBase* { return new CGridCellCheck; }};
    return &record;
}

int CGridCellCheck::CheckSize() {
    // The scroll bar width from the application style sets the box size. Without a running
    // application it is 16 pixels.
    if (QApplication::instance())
        return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return 16;
}

bool CGridCellCheck::Enabled() const {
    GridStore* grid = GetGrid();
    // The box is drawn enabled only when the grid allows editing and the cell is not read-only.
    return grid && grid->IsEditable() && !IsReadOnly();
}

GridRect CGridCellCheck::GetCheckPlacement(const GridRect& cell) const {
    int s = CheckSize();
    int margin = GetMargin();
    GridRect box{cell.left + margin, cell.top + margin, cell.right + margin, cell.bottom + margin};
    int width = cell.right - cell.left;
    // The box is centred across the width. For example, 100 pixels wide with a 16-pixel box and
    // margin 2 puts its left edge at cell.left + 2 + 42.
    box.left += (width - s) / 2;
    box.right = box.left + s;
    int height = cell.bottom - cell.top;
    // It is centred vertically only when the cell is shorter than the box plus two margins;
    // otherwise it starts one margin below the top.
    if (height < s + 2 * margin) {
        box.top = cell.top + (height - s) / 2;
        box.bottom = box.top + s;
    }
    return box;
}

bool CGridCellCheck::Draw(QPainter* dc, int row, int col, GridRect rect, bool erase) {
    bool result = CGridCell::Draw(dc, row, col, rect, erase);
    // Stored whatever the base Draw returned, because OnClick measures clicks against the latest
    // drawn rectangle.
    cellRect_ = rect;
    if (!dc)
        return result;
    GridRect box = GetCheckPlacement(rect);
    QStyleOptionButton option;
    option.rect = QRect(box.left, box.top, box.right - box.left, box.bottom - box.top);
    option.state = checked_ ? QStyle::State_On : QStyle::State_Off;
    if (Enabled())
        option.state |= QStyle::State_Enabled;
    if (QApplication::instance())
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, dc);
    return result;
}

bool CGridCellCheck::GetTextRect(GridRect& rect) {
    bool result = CGridCell::GetTextRect(rect);
    // Text starts after the box and two margins but never past the right edge.
    rect.left = std::min(rect.left + CheckSize() + 2 * GetMargin(), rect.right);
    return result;
}

QSize CGridCellCheck::GetCellExtent(const TextMeasurer* measurer) {
    QSize size = CGridCell::GetCellExtent(measurer);
    int box = CheckSize() + 2 * GetMargin();
    // The width grows by the box plus margins, and the height is at least that much.
    return QSize(size.width() + box, std::max(size.height(), box));
}

void CGridCellCheck::OnClick(QPoint point) {
    GridStore* grid = GetGrid();
    if (!grid || !grid->IsEditable())
        return;
    // Click points are relative to the cell, so they are shifted by the last drawn rectangle's
    // corner.
    QPoint at(cellRect_.left + point.x(), cellRect_.top + point.y());
    CCellID id = grid->GetCellFromPt(at);
    if (CGridCellBase* under = grid->GetCell(id.row, id.col); under && under->IsReadOnly())
        return;
    GridRect box = GetCheckPlacement(cellRect_);
    // Only clicks inside the box toggle the flag, and the cell is invalidated so it repaints with
    // the new state.
    if (at.x() >= box.left && at.x() < box.right && at.y() >= box.top && at.y() < box.bottom) {
        checked_ = !checked_;
        grid->InvalidateCellRect(id.row, id.col);
    }
}

}  // namespace km
