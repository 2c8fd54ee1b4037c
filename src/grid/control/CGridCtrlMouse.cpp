// The mouse: selecting by clicks and drags, sizing rows and columns on the
// fixed bands, opening the editor on a second click, dragging the
// selection, title tips while hovering and auto-scrolling while selecting
// beyond the window. The wheel is left to the parent.
#include "grid/control/CGridCtrl.h"

#include "grid/control/CGridCellBase.h"
#include "grid/control/CGridCellCheck.h"
#include "grid/control/CTitleTip.h"
#include "grid/control/GridKeys.h"

#include <QCursor>
#include <QMetaObject>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimerEvent>

#include <algorithm>

namespace km {
namespace {

// A null cell counts as not a check box.
bool IsCheckCell(const CGridCellBase* cell) {
    return cell && cell->GetRuntimeClass()->IsDerivedFrom(CGridCellCheck::ClassRecord());
}

}  // namespace

void CGridCtrl::mousePressEvent(QMouseEvent* event) {
    HideTitleTip();
    // Only the left button starts a press; right clicks act on release.
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint(), event->modifiers() & Qt::ShiftModifier,
                      event->modifiers() & Qt::ControlModifier);
}

void CGridCtrl::mouseMoveEvent(QMouseEvent* event) {
    // The held buttons are passed, not the button whose state changed.
    OnMouseMove(event->position().toPoint(), event->buttons() & Qt::LeftButton,
                event->buttons() & Qt::RightButton);
}

void CGridCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        OnRButtonUp(event->position().toPoint());
}

void CGridCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    HideTitleTip();
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(event->position().toPoint());
}

void CGridCtrl::wheelEvent(QWheelEvent* event) {
    // Not the grid's: the parent may scroll its page with it.
    event->ignore();
}

void CGridCtrl::focusOutEvent(QFocusEvent* event) {
    // A drag mode ends on any focus loss except one to a popup.
    QAbstractScrollArea::focusOutEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason)
        HideTitleTip();  // the application lost the focus
    if (event->reason() != Qt::PopupFocusReason && mouseMode_ == MOUSE_DRAGGING)
        mouseMode_ = MOUSE_NOTHING;
}

void CGridCtrl::timerEvent(QTimerEvent* event) {
    // Only the auto-scroll timer is handled here; every other timer id goes to the base class.
    if (event->timerId() == autoScroll_.timerId())
        OnAutoScrollTimer();
    else
        QAbstractScrollArea::timerEvent(event);
}

// ---- Left button down

void CGridCtrl::OnLButtonDown(QPoint point, bool shift, bool ctrl) {
    // The press point and cell are recorded before the validity check, so a press outside the
    // cells leaves an invalid leftClickDownCell_, which OnMouseMove and OnLButtonUp read.
    setFocus(Qt::MouseFocusReason);
    leftButtonDown_ = true;
    leftClickDownPoint_ = point;
    leftClickDownCell_ = GetCellFromPt(point);
    CCellID click = leftClickDownCell_;
    if (!IsValid(click))
        return;
    // Shift keeps the existing selection anchor, falling back to the focus cell when there is
    // none.
    if (!shift)
        SetSelectionStartCell(click);
    else if (!IsValid(GetSelectionStartCell()))
        SetSelectionStartCell(GetFocusCell());

    // EndEditing runs before the cell sees the click and before any selection change.
    EndEditing();
    CGridCellBase* cell = GetCell(click.row, click.col);
    QPoint relative = PointInCell(click.row, click.col, point);
    bool inText = false;
    if (cell) {
        cell->OnClickDown(relative);
        GridRect bounds;
        if (GetCellBounds(click.row, click.col, bounds)) {
            GridRect text = bounds;
            cell->GetTextRect(text);
            // The hit test is inclusive on all four edges of the rectangle the cell derives from
            // its bounds.
            inText = point.x() >= text.left && point.x() <= text.right && point.y() >= text.top &&
                     point.y() <= text.bottom;
        }
    }

    CCellID focus = GetFocusCell();
    // A second plain click in the text of the focused editable cell only prepares an edit:
    // OnLButtonUp opens the editor, unless the pointer moves first and OnMouseMove turns it into a
    // drag.
    if (click == focus && !ctrl && inText && CanEditCell(click) && cell && !IsCheckCell(cell)) {
        mouseMode_ = MOUSE_PREPARE_EDIT;
        return;
    }
    bool fixed = click.row < GetFixedRowCount() || click.col < GetFixedColumnCount();
    // A Ctrl click inside the selection goes to SelectRowSpan or SelectBlock and returns with no
    // notification or mode change.
    if (IsCellInSelection(click.row, click.col)) {
        SetFocusCell(click);
        if (ctrl) {
            if (GetListMode())
                SelectRowSpan(click, true, false);
            else
                SelectBlock(click, true, false);
            return;
        }
        if (GetDragAndDrop())
            mouseMode_ = MOUSE_PREPARE_DRAG;
    } else if (mouseMode_ != MOUSE_OVER_COL_DIVIDE && mouseMode_ != MOUSE_OVER_ROW_DIVIDE) {
        if (fixed)
            SetFocusCell(-1, -1);
        else
            SetFocusCell(click);
    }

    // A press with no earlier hover move still has to find a divider under the pointer.
    if (mouseMode_ == MOUSE_NOTHING) {
        if (GetColumnResize() && MouseOverColumnDivider(point)) {
            viewport()->setCursor(Qt::SizeHorCursor);
            mouseMode_ = MOUSE_OVER_COL_DIVIDE;
        } else if (GetRowResize() && MouseOverRowDivider(point)) {
            viewport()->setCursor(Qt::SizeVerCursor);
            mouseMode_ = MOUSE_OVER_ROW_DIVIDE;
        }
    }

    // Hovering over a divider turns into sizing; the helper picks which column is sized.
    if (mouseMode_ == MOUSE_OVER_COL_DIVIDE) {
        mouseMode_ = MOUSE_SIZING_COL;
        if (!LeftDownOnColumnDivider(point))
            return;
    } else if (mouseMode_ == MOUSE_OVER_ROW_DIVIDE) {
        mouseMode_ = MOUSE_SIZING_ROW;
        if (!LeftDownOnRowDivider(point))
            return;
    } else if (mouseMode_ != MOUSE_PREPARE_DRAG) {
        // A Ctrl click keeps the current selection in PreviousSelection; any other click clears
        // it. Fixed-band clicks go to their own handlers, and a body click starts selecting plus
        // the auto-scroll timer, which OnLButtonUp stops.
        NotifyParent(click.row, click.col, LVN_ITEMCHANGING);
        PreviousSelection().clear();
        if (ctrl)
            PreviousSelection() = SelectedCells();
        if (click.row < GetFixedRowCount()) {
            OnFixedRowClick(click);
        } else if (click.col < GetFixedColumnCount()) {
            OnFixedColumnClick(click);
        } else {
            mouseMode_ = GetListMode() ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
            OnSelecting(click);
            autoScroll_.start(kAutoScrollInterval, this);
        }
    }
    lastMousePoint_ = point;
}

// Adjusts leftClickDownCell_ through the reference, so OnLButtonUp sizes the column chosen here.
bool CGridCtrl::LeftDownOnColumnDivider(QPoint point) {
    CCellID& click = leftClickDownCell_;
    int last = GetColumnCount() - 1;
    GridRect visible;
    GetVisibleScrolledRange(&visible);
    bool narrowLast = GetColumnWidth(last) < kResizeCaptureRange;
    // A last column narrower than the capture range is picked when the press is near the right
    // edge of the visible range, and keeps that choice below.
    if (narrowLast && std::abs(point.x() - visible.right) < kResizeCaptureRange)
        click.col = last;
    QPoint start;
    if (!GetCellTopLeft(0, click.col, start))
        return false;
    DrawResizeLine(point.x(), true);
    // A press within the capture range right of a column's left edge sizes the column to its left;
    // e.g. 2 px into column 4 sizes column 3.
    if (point.x() - start.x() < kResizeCaptureRange && click.col > 0 && !(click.col == last && narrowLast)) {
        --click.col;
        if (!GetCellTopLeft(0, click.col, start))
            return false;
    }
    return true;
}

bool CGridCtrl::LeftDownOnRowDivider(QPoint point) {
    CCellID& click = leftClickDownCell_;
    int last = GetRowCount() - 1;
    GridRect visible;
    GetVisibleScrolledRange(&visible);
    // Rows follow the same rules as columns, measured on y.
    bool narrowLast = GetRowHeight(last) < kResizeCaptureRange;
    if (narrowLast && std::abs(point.y() - visible.bottom) < kResizeCaptureRange)
        click.row = last;
    QPoint start;
    if (!GetCellTopLeft(click.row, 0, start))
        return false;
    DrawResizeLine(point.y(), false);
    if (point.y() - start.y() < kResizeCaptureRange && click.row > 0 && !(click.row == last && narrowLast)) {
        --click.row;
        if (!GetCellTopLeft(click.row, 0, start))
            return false;
    }
    return true;
}

void CGridCtrl::DrawResizeLine(int position, bool vertical) {
    // Only the position is stored; the viewport repaint draws the line, and -1 removes it.
    resizeLine_ = position;
    resizeLineVertical_ = vertical;
    viewport()->update();
}

// ---- Mouse move

void CGridCtrl::OnMouseMove(QPoint point, bool leftDown, bool rightDown) {
    // Moves outside the viewport are dropped unless a drag is running.
    if (!viewport()->rect().contains(point) && mouseMode_ != MOUSE_DRAGGING)
        return;
    if (titleTip_ && titleTip_->isVisible() && !titleTip_->HoverContains(point))
        titleTip_->Hide();

    // With no left button, or while idle, the move is plain hovering: the cursor and mode follow
    // any divider under the pointer and fall back to the arrow; only in idle mode does the cell
    // under it get hover calls and a title tip.
    if (!leftDown || mouseMode_ == MOUSE_NOTHING) {
        if (GetColumnResize() && MouseOverColumnDivider(point)) {
            if (mouseMode_ != MOUSE_OVER_COL_DIVIDE) {
                viewport()->setCursor(Qt::SizeHorCursor);
                mouseMode_ = MOUSE_OVER_COL_DIVIDE;
            }
        } else if (GetRowResize() && MouseOverRowDivider(point)) {
            if (mouseMode_ != MOUSE_OVER_ROW_DIVIDE) {
                viewport()->setCursor(Qt::SizeVerCursor);
                mouseMode_ = MOUSE_OVER_ROW_DIVIDE;
            }
        } else if (mouseMode_ != MOUSE_NOTHING) {
            viewport()->setCursor(Qt::ArrowCursor);
            mouseMode_ = MOUSE_NOTHING;
        }
        if (mouseMode_ == MOUSE_NOTHING) {
            CCellID id = GetCellFromPt(point);
            if (CGridCellBase* cell = GetCell(id.row, id.col)) {
                cell->OnMouseOver();
                cell->OnSetCursor();
                if (GetTitleTips() && !rightDown)
                    ShowTitleTip(id);
            }
        }
        lastMousePoint_ = point;
        return;
    }

    // A drag that began outside the cells only tracks the point.
    if (!IsValid(leftClickDownCell_)) {
        lastMousePoint_ = point;
        return;
    }
    switch (mouseMode_) {
        case MOUSE_SELECT_COL:
        case MOUSE_SELECT_ROW:
        case MOUSE_SELECT_CELLS: {
            // The selection follows the pointer, and so does the focus, except onto fixed cells in
            // cell-selection mode.
            CCellID id = GetCellFromPt(point);
            if (!IsValid(id))
                return;
            if (id != GetFocusCell()) {
                OnSelecting(id);
                bool fixed = id.row < GetFixedRowCount() || id.col < GetFixedColumnCount();
                if (!fixed || mouseMode_ != MOUSE_SELECT_CELLS)
                    SetFocusCell(id);
            }
            break;
        }
        // Sizing only moves the line; the new size is applied on release.
        case MOUSE_SIZING_ROW: DrawResizeLine(point.y(), false); break;
        case MOUSE_SIZING_COL: DrawResizeLine(point.x(), true); break;
        // Any move with the button down after a prepared edit starts a drag instead, so the editor
        // never opens.
        case MOUSE_PREPARE_EDIT:
        case MOUSE_PREPARE_DRAG:
            mouseMode_ = MOUSE_PREPARE_DRAG;
            StartDrag();
            break;
        default: break;
    }
    lastMousePoint_ = point;
}

void CGridCtrl::ShowTitleTip(const CCellID& id) {
    CGridCellBase* cell = GetCell(id.row, id.col);
    // No tip is shown for a cell being edited, for empty tip text, or when the cell gives no
    // bounds or tip rectangle.
    if (!cell || !titleTip_ || cell->IsEditing())
        return;
    std::u16string tip = cell->GetTipText();
    if (tip.empty())
        return;
    GridRect bounds;
    if (!GetCellBounds(id.row, id.col, bounds))
        return;
    GridRect text = bounds;
    if (!cell->GetTipTextRect(text))
        return;
    LogFont font = cell->GetFont();
    // QRect built from two corner points is inclusive, matching the inclusive GridRect edges.
    titleTip_->Show(QRect(QPoint(text.left, text.top), QPoint(text.right, text.bottom)), tip,
                    QRect(QPoint(bounds.left, bounds.top), QPoint(bounds.right, bounds.bottom)), &font,
                    GetTitleTipTextClr(), GetTitleTipBackClr());
}

// ---- Left button up

void CGridCtrl::OnLButtonUp(QPoint point) {
    leftButtonDown_ = false;
    // The auto-scroll timer stops on every release, whatever the mode.
    autoScroll_.stop();
    CCellID focus = GetFocusCell();
    CCellID click = leftClickDownCell_;
    switch (mouseMode_) {
        case MOUSE_PREPARE_EDIT:
            // The editor opens with the release point relative to the focus cell and the character
            // 1.
            OnEditCell(focus.row, focus.col, PointInCell(focus.row, focus.col, point), 1);
            break;
        case MOUSE_PREPARE_DRAG:
            // A prepared drag that never moved is a plain click inside the selection: the cell and
            // parent hear the click, then the selection is reset and the focus is read again for
            // the changed notice.
            if (CGridCellBase* cell = GetCell(focus.row, focus.col))
                cell->OnClick(PointInCell(focus.row, focus.col, point));
            NotifyParent(click.row, click.col, NM_CLICK);
            NotifyParent(click.row, click.col, LVN_ITEMCHANGING);
            ResetSelection();
            focus = GetFocusCell();
            NotifyParent(focus.row, focus.col, LVN_ITEMCHANGED);
            break;
        case MOUSE_SIZING_COL:
            resizeLine_ = -1;
            viewport()->update();
            // A release at the press point or at (0,0) leaves the size alone. Width is release x
            // minus the column's left edge, floored at 0 when hiding is allowed, else 1; e.g. edge
            // 100, release 180 gives 80, release 90 gives 0 or 1.
            if (point != leftClickDownPoint_ && point != QPoint(0, 0)) {
                QPoint start;
                if (GetCellTopLeft(click.row, click.col, start)) {
                    int width = std::max(point.x() - start.x(), GetAllowColHide() ? 0 : 1);
                    SetColumnWidth(click.col, width);
                    ResetScrollBars();
                    Refresh();
                }
            }
            break;
        case MOUSE_SIZING_ROW:
            resizeLine_ = -1;
            viewport()->update();
            if (point != leftClickDownPoint_ && point != QPoint(0, 0)) {
                QPoint start;
                if (GetCellTopLeft(click.row, click.col, start)) {
                    int height = std::max(point.y() - start.y(), GetAllowRowHide() ? 0 : 1);
                    SetRowHeight(click.row, height);
                    ResetScrollBars();
                    Refresh();
                }
            }
            break;
        default:
            // A finished selection reports the change before the click notices.
            NotifyParent(focus.row, focus.col, LVN_ITEMCHANGED);
            if (CGridCellBase* cell = GetCell(focus.row, focus.col))
                cell->OnClick(PointInCell(focus.row, focus.col, point));
            NotifyParent(click.row, click.col, NM_CLICK);
            break;
    }
    // Every release ends the mouse mode and restores the arrow.
    mouseMode_ = MOUSE_NOTHING;
    viewport()->setCursor(Qt::ArrowCursor);
    if (IsValid(click))
        QMetaObject::invokeMethod(this, &CGridCtrl::gridCommand, Qt::QueuedConnection);
}

// ---- Double click and right button

void CGridCtrl::OnLButtonDblClk(QPoint point) {
    // Qt sends the double-click in place of the second press, so leftClickDownCell_ and mouseMode_
    // still come from the first click and the hovering since.
    CCellID id = GetCellFromPt(point);
    if (!IsValid(id))
        return;
    const int range = kResizeCaptureRange;
    if (mouseMode_ == MOUSE_OVER_COL_DIVIDE) {
        QPoint start;
        if (!GetCellTopLeft(0, id.col, start))
            return;
        int col = id.col;
        // A double-click on a divider auto-sizes the column left of it, skipping hidden columns.
        if (point.x() - start.x() < range)
            --col;
        while (col >= 0 && GetColumnWidth(col) <= 0)
            --col;
        if (col < 0)
            return;
        AutoSizeColumn(col, GetAutoSizeStyle());
        Refresh();
        return;
    }
    if (mouseMode_ == MOUSE_OVER_ROW_DIVIDE) {
        QPoint start;
        if (!GetCellTopLeft(id.row, id.col, start))
            return;
        int row = id.row;
        if (point.y() - start.y() < range)
            --row;
        // Rows work the same way: the row above the divider, skipping hidden rows, is auto-sized.
        while (row >= 0 && GetRowHeight(row) <= 0)
            --row;
        if (row < 0)
            return;
        AutoSizeRow(row, true);
        Refresh();
        return;
    }
    // Any other running mode ignores the double-click.
    if (mouseMode_ != MOUSE_NOTHING)
        return;
    CGridCellBase* cell = GetCell(id.row, id.col);
    QPoint relative = PointInCell(id.row, id.col, point);
    bool inText = false;
    GridRect bounds;
    if (cell && GetCellBounds(id.row, id.col, bounds)) {
        GridRect text = bounds;
        cell->GetTextRect(text);
        inText = point.x() >= text.left && point.x() <= text.right && point.y() >= text.top &&
                 point.y() <= text.bottom;
    }
    bool fixed = id.row < GetFixedRowCount() || id.col < GetFixedColumnCount();
    // An editor opens only on a non-fixed cell with the point inside its text; the cell and parent
    // still get the double-click either way.
    if (!fixed && IsValid(leftClickDownCell_) && inText)
        OnEditCell(id.row, id.col, relative, 1);
    else if (GetListMode() && !fixed && inText)
        OnEditCell(id.row, id.col, relative, 1);
    if (cell)
        cell->OnDblClick(relative);
    NotifyParent(id.row, id.col, NM_DBLCLK);
}

void CGridCtrl::OnRButtonUp(QPoint point) {
    CCellID id = GetCellFromPt(point);
    EndEditing();
    // A right click outside the cells is still reported, with row and column -1.
    if (!IsValid(id)) {
        NotifyParent(-1, -1, NM_RCLICK);
        return;
    }
    SetFocusCell(-1, -1);
    // The focus lands on the clicked cell pushed out of the fixed bands; e.g. header cell (0,3)
    // with one fixed row focuses (1,3).
    SetFocusCell(std::max(id.row, GetFixedRowCount()), std::max(id.col, GetFixedColumnCount()));
    if (CGridCellBase* cell = GetCell(id.row, id.col))
        cell->OnRClick(PointInCell(id.row, id.col, point));
    NotifyParent(id.row, id.col, NM_RCLICK);
}

// ---- Auto-scrolling while a selection is dragged beyond the window

void CGridCtrl::OnAutoScrollTimer() {
    // Each tick reads the pointer itself; "above" means inside the fixed-row band, not above the
    // window.
    QPoint point = viewport()->mapFromGlobal(QCursor::pos());
    GridRect client = GetClientRect();
    int h = GetFixedRowsHeight();
    int w = GetFixedColumnsWidth();
    // The clamped coordinates keep the selection probe inside the client area on the axis that is
    // not scrolling.
    int x = std::clamp(point.x(), client.left, client.right);
    int y = std::clamp(point.y(), client.top, client.bottom);
    auto selectUpTo = [&](QPoint at) {
        CCellID id = GetCellFromPt(at);
        if (IsValid(id))
            OnSelecting(id);
    };
    // Each edge steps the focus one cell through OnKeyDown, which scrolls; the mouse mode skips
    // its selection step, so selectUpTo extends the selection to the cell at the edge. Both axes
    // are checked, so a corner scrolls diagonally.
    if (point.y() > client.bottom) {
        OnKeyDown(VK_DOWN, false, false);
        selectUpTo(QPoint(x, client.bottom));
    } else if (point.y() < h) {
        OnKeyDown(VK_UP, false, false);
        selectUpTo(QPoint(x, h + 1));
    }
    if (point.x() > client.right) {
        OnKeyDown(VK_RIGHT, false, false);
        selectUpTo(QPoint(client.right, y));
    } else if (point.x() < w) {
        OnKeyDown(VK_LEFT, false, false);
        selectUpTo(QPoint(w + 1, y));
    }
}

}  // namespace km
