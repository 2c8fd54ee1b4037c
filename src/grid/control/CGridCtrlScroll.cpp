// Scrolling: the scroll bars move the non-fixed part one row or column per
// line step, so the top-left scrolled cell always starts at the fixed band.
#include "grid/control/CGridCtrl.h"

#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace km {

void CGridCtrl::ResetScrollBars() {
    // ForgetTopLeft runs before the early return, so the cached top-left cell is dropped even when
    // the bars are not recomputed. inReset_ blocks re-entry while the bars are being computed and
    // applied.
    ForgetTopLeft();
    if (!IsDrawingAllowed() || inReset_)
        return;
    inReset_ = true;
    int frame = frameWidth();
    int wholeWidth = width() - 2 * frame;
    int wholeHeight = height() - 2 * frame;
    if (wholeWidth > 0 && wholeHeight > 0) {
        // The scroll bar extent is passed for both bars, so the space either bar would take is
        // counted when deciding whether the other is needed.
        int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        ComputeScrollBars(wholeWidth, wholeHeight, extent, extent);
        ApplyScrollBars();
    }
    inReset_ = false;
}

void CGridCtrl::ApplyScrollBars() {
    int state = GetScrollBarState();
    // Bit 1 of the state enables the horizontal bar and bit 2 the vertical bar.
    setHorizontalScrollBarPolicy((state & 1) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy((state & 2) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    for (int bar : {SB_HORZ, SB_VERT}) {
        QScrollBar* qbar = bar == SB_HORZ ? horizontalScrollBar() : verticalScrollBar();
        // The stored position is read before setRange, because setRange may clamp the bar's value
        // and emit valueChanged, which reaches scrollContentsBy and would overwrite the store. A
        // zero page step is raised to 1.
        int position = GetScrollPosition(bar);
        qbar->setRange(0, GetScrollLimit(bar));
        qbar->setPageStep(std::max(GetScrollPage(bar), 1));
        qbar->setSingleStep(1);
        qbar->setValue(position);
    }
    ForgetTopLeft();
    Refresh();
}

void CGridCtrl::HideScrollBar(int bar) {
    GridStore::HideScrollBar(bar);
    if (bar == SB_HORZ)
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    else
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ForgetTopLeft();
}

void CGridCtrl::SetScrollPosition(int bar, int position) {
    GridStore::SetScrollPosition(bar, position);
    // The store's position is copied onto the bar, so the bar and the store agree.
    SetQtBarValue(bar, GetScrollPosition(bar));
}

void CGridCtrl::SetQtBarValue(int bar, int value) {
    QScrollBar* qbar = bar == SB_HORZ ? horizontalScrollBar() : verticalScrollBar();
    // The value is set only when it differs, which avoids a valueChanged round trip through
    // scrollContentsBy.
    if (qbar->value() != value)
        qbar->setValue(value);
}

void CGridCtrl::scrollContentsBy(int, int) {
    // The bars' values are the scroll positions; painting follows them.
    GridStore::SetScrollPosition(SB_HORZ, horizontalScrollBar()->value());
    GridStore::SetScrollPosition(SB_VERT, verticalScrollBar()->value());
    Refresh();
}

// LineStep returns the pixels one line step moves. Forward, it is the size of the top-left
// scrolled cell's row or column, skipping hidden ones. Backward, it is the size of the nearest
// visible one before it, never going past the first scrolled index; with first = 0, widths 40, 0,
// 25 and top-left 2, it skips index 1 and returns 40. It is 0 when there is nothing to step.
int CGridCtrl::LineStep(int bar, bool forward) const {
    bool horizontal = bar == SB_HORZ;
    CCellID tl = GetTopLeftScrolledCell();
    int first = horizontal ? GetFixedColumnCount() : GetFixedRowCount();
    int count = horizontal ? GetColumnCount() : GetRowCount();
    int at = horizontal ? tl.col : tl.row;
    auto size = [&](int i) { return horizontal ? GetColumnWidth(i) : GetRowHeight(i); };
    if (forward) {
        if (at < 0 || at >= count)
            return 0;
        while (at < count - 1 && size(at) < 1)
            ++at;
        return size(at);
    }
    if (at <= first)
        return 0;
    int i = at - 1;
    while (i > first && size(i) <= 0)
        --i;
    return size(i);
}

void CGridCtrl::OnHScroll(int code) {
    OnScroll(SB_HORZ, code);
}
void CGridCtrl::OnVScroll(int code) {
    OnScroll(SB_VERT, code);
}

void CGridCtrl::OnScroll(int bar, int code) {
    // Editing ends and the title tip is hidden before the position moves, so neither is left over
    // the wrong cell.
    EndEditing();
    HideTitleTip();
    bool horizontal = bar == SB_HORZ;
    int p = GetScrollPosition(bar);
    int maximum = GetScrollMax(bar);
    GridRect client = GetClientRect();
    // A page step is the client area minus the fixed band in that direction.
    int page = horizontal ? client.right - GetFixedColumnsWidth() : client.bottom - GetFixedRowsHeight();
    CCellID tl = GetTopLeftScrolledCell();
    int topLeft = horizontal ? tl.col : tl.row;
    int fixed = horizontal ? GetFixedColumnCount() : GetFixedRowCount();
    int next = p;
    switch (code) {
        case SB_LINELEFT:
            if (p > 0 && topLeft > fixed)
                next = std::max(0, p - LineStep(bar, false));
            break;
        case SB_LINERIGHT:
            if (p < maximum)
                next = p + LineStep(bar, true);
            break;
        case SB_PAGELEFT:
            if (p > 0)
                next = std::max(0, p - page);
            break;
        case SB_PAGERIGHT:
            if (p < maximum)
                next = std::min(maximum, p + page);
            break;
        case SB_LEFT:
            if (p > 0)
                next = 0;
            break;
        case SB_RIGHT:
            if (p < maximum)
                next = maximum;
            break;
        // Unknown codes return without any change. The position changes only through
        // SetScrollPosition, and only when it differs.
        default: return;
    }
    if (next != p)
        SetScrollPosition(bar, next);
}

void CGridCtrl::ScrollBarAction(int bar, int action) {
    int code;
    // Only the step, page and end actions are mapped. Any other action, such as dragging the
    // thumb, returns, leaving the bar's value as the position.
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINELEFT; break;
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINERIGHT; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGELEFT; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGERIGHT; break;
        case QAbstractSlider::SliderToMinimum: code = SB_LEFT; break;
        case QAbstractSlider::SliderToMaximum: code = SB_RIGHT; break;
        default: return;  // dragging the thumb: the value itself is the position
    }
    QScrollBar* qbar = bar == SB_HORZ ? horizontalScrollBar() : verticalScrollBar();
    int before = GetScrollPosition(bar);
    // The bar has moved its slider by its own step already; put it back and
    // step by rows or columns instead.
    qbar->setSliderPosition(before);
    OnScroll(bar, code);
    qbar->setSliderPosition(GetScrollPosition(bar));
}

// EnsureVisible first steps one line for each visible row or column between the visible range and
// the target. It then steps further while the cell still sticks out past the client edge, stopping
// when the position no longer changes or the bounds cannot be found, so the loop always ends.
void CGridCtrl::EnsureVisible(int row, int col) {
    if (!IsDrawingAllowed() || !GetScrollIntoView())
        return;
    CCellRange visible = GetVisibleScrolledRange();
    for (int c = visible.maxCol + 1; c <= col && c < GetColumnCount(); ++c)
        if (GetColumnWidth(c) > 0)
            OnHScroll(SB_LINERIGHT);
    for (int c = visible.minCol - 1; c >= col && c >= 0; --c)
        if (GetColumnWidth(c) > 0)
            OnHScroll(SB_LINELEFT);
    for (int r = visible.maxRow + 1; r <= row && r < GetRowCount(); ++r)
        if (GetRowHeight(r) > 0)
            OnVScroll(SB_LINEDOWN);
    for (int r = visible.minRow - 1; r >= row && r >= 0; --r)
        if (GetRowHeight(r) > 0)
            OnVScroll(SB_LINEUP);

    GridRect rect;
    if (!GetCellBounds(row, col, rect))
        return;
    GridRect client = GetClientRect();
    while (rect.right > client.right && rect.left > GetFixedColumnsWidth() && (GetScrollBarState() & 1)) {
        int before = GetScrollPosition(SB_HORZ);
        OnHScroll(SB_LINERIGHT);
        if (GetScrollPosition(SB_HORZ) == before || !GetCellBounds(row, col, rect))
            break;
    }
    while (rect.bottom > client.bottom && rect.top > GetFixedRowsHeight() && (GetScrollBarState() & 2)) {
        int before = GetScrollPosition(SB_VERT);
        OnVScroll(SB_LINEDOWN);
        if (GetScrollPosition(SB_VERT) == before || !GetCellBounds(row, col, rect))
            break;
    }
}

void CGridCtrl::ScrollToLastColumn() {
    if (!IsDrawingAllowed())
        return;
    int last = GetColumnCount() - 1;
    CCellRange visible = GetVisibleScrolledRange();
    // If the last column is beyond the visible range, this jumps to the far right. It then steps
    // up one line for each visible row above the range, bringing row 0 into view.
    if (last > visible.maxCol && visible.maxCol + 1 < GetColumnCount() &&
        GetColumnWidth(visible.maxCol + 1) > 0)
        OnHScroll(SB_RIGHT);
    for (int r = visible.minRow - 1; r >= 0; --r)
        if (GetRowHeight(r) > 0)
            OnVScroll(SB_LINEUP);

    GridRect rect;
    if (!GetCellBounds(0, last, rect))
        return;
    GridRect client = GetClientRect();
    // A single further jump to the far right is tried if the last column still sticks out.
    // Vertical stepping then brings row 0 fully into view, with the same stop rule as
    // EnsureVisible.
    if (rect.right > client.right && rect.left > GetFixedColumnsWidth() && (GetScrollBarState() & 1)) {
        OnHScroll(SB_RIGHT);
        if (!GetCellBounds(0, last, rect))
            return;
    }
    while (rect.bottom > client.bottom && rect.top > GetFixedRowsHeight() && (GetScrollBarState() & 2)) {
        int before = GetScrollPosition(SB_VERT);
        OnVScroll(SB_LINEDOWN);
        if (GetScrollPosition(SB_VERT) == before || !GetCellBounds(0, last, rect))
            break;
    }
}

}  // namespace km
