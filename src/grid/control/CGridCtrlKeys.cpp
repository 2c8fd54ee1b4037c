// The keyboard: navigation first (arrows, Tab, pages, Home, End, F2 and
// the clipboard shortcuts), then the typed character opens the editor.
// Qt delivers one event where the keyboard driver would send a key-down
// followed by a character; keyPressEvent plays both in that order.
#include "grid/control/CGridCtrl.h"

#include "grid/control/GridKeys.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>

namespace km {
namespace {

// The character a key press types, as the editor expects it (Enter 13,
// Backspace 8, Tab 9, Escape 27); 0 for keys that type nothing.
unsigned TypedCharacter(const QKeyEvent* event) {
    // Enter, Backspace, Tab and Escape are matched by key code first because their event text is a
    // control character below 32, which the filter at the end would turn into 0.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Backspace: return VK_BACK;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return VK_TAB;
        case Qt::Key_Escape: return VK_ESCAPE;
        default: break;
    }
    // Any other key types the first UTF-16 unit of its text, so a multi-unit text passes only its
    // first unit; e.g. Shift+A gives "A" and returns 65.
    QString text = event->text();
    if (text.isEmpty())
        return 0;
    unsigned c = text.at(0).unicode();
    // Other control characters and DEL (127) return 0, so they never reach OnChar and never open
    // an editor.
    return (c < 32 || c == 127) ? 0 : c;
}

}  // namespace

// QWidget::event uses Tab and Backtab for focus navigation before keyPressEvent is called, so the
// grid has to take them here when it handles Tab; Ctrl+Tab still goes to the base class.
bool CGridCtrl::event(QEvent* e) {
    // The grid takes Tab from the window's focus chain (without Ctrl).
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && GetHandleTabKey() &&
            !(key->modifiers() & Qt::ControlModifier)) {
            keyPressEvent(key);
            // Returning true marks the event as consumed, so the focus chain does not also move.
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void CGridCtrl::keyPressEvent(QKeyEvent* event) {
    HideTitleTip();
    bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Qt reports Shift+Tab as Key_Backtab, so Backtab counts as Shift and OnKeyDown sees a
    // back-tab.
    bool shift = (event->modifiers() & Qt::ShiftModifier) || event->key() == Qt::Key_Backtab;
    unsigned vk = ToVirtualKey(event->key());
    // A key counts as handled only when it maps to a nonzero virtual key and OnKeyDown returns
    // true; unlisted keys, a Tab that wraps past either end and Shift+Insert come back false.
    bool handled = vk != 0 && OnKeyDown(vk, shift, ctrl);
    // The clipboard shortcuts are the grid's; they go no further.
    if (ctrl && (vk == 'A' || vk == 'C' || vk == 'V' || vk == 'X' || vk == VK_INSERT))
        handled = true;
    // The character step runs after the key-down step for the same event; e.g. Enter has no case
    // in OnKeyDown, so it returns false, then TypedCharacter gives 13 and OnChar opens the focus
    // cell's editor with it.
    if (unsigned character = TypedCharacter(event)) {
        OnChar(character, ctrl);
        handled = true;
    }
    // An ignored event goes on to the parent widget.
    if (!handled)
        event->ignore();
}

// Committed input-method text opens the focus cell's editor with only its first unit; the event is
// accepted even when nothing is opened.
void CGridCtrl::inputMethodEvent(QInputMethodEvent* event) {
    const QString& text = event->commitString();
    if (!text.isEmpty()) {
        CCellID focus = GetFocusCell();
        if (GetMouseMode() == MOUSE_NOTHING && text.at(0).unicode() != VK_ESCAPE)
            OnEditCell(focus.row, focus.col, QPoint(-1, -1), text.at(0).unicode());
    }
    event->accept();
}

void CGridCtrl::OnChar(unsigned character, bool ctrl) {
    // Ctrl combinations, any running mouse operation and Escape open no editor.
    if (ctrl || GetMouseMode() != MOUSE_NOTHING || character == VK_ESCAPE)
        return;
    // A Tab the grid handles has already moved the focus in OnKeyDown, so it must not also open an
    // editor.
    if (character == VK_TAB && GetHandleTabKey())
        return;
    CCellID focus = GetFocusCell();
    OnEditCell(focus.row, focus.col, QPoint(-1, -1), character);
}

// Returns true when the key was one of its navigation keys, Delete or F2, even if the focus did
// not move; the Ctrl clipboard keys do their work here but still reach the default case and return
// false, which keyPressEvent overrides.
bool CGridCtrl::OnKeyDown(unsigned key, bool shift, bool ctrl) {
    CCellID focus = GetFocusCell();
    if (!IsValid(focus))
        return false;
    if (ctrl) {
        switch (key) {
            case 'A': OnEditSelectAll(); break;
            case 'X': OnEditCut(); break;
            case 'C':
            case VK_INSERT: OnEditCopy(); break;
            case 'V': OnEditPaste(); break;
            default: break;
        }
    }
    if (shift && key == VK_INSERT) {
        OnEditPaste();
        return false;
    }

    const int rows = GetRowCount(), cols = GetColumnCount();
    const int fixedRows = GetFixedRowCount(), fixedCols = GetFixedColumnCount();
    // Hidden rows and columns have zero size; every move below skips them.
    auto shownRow = [&](int r) { return GetRowHeight(r) > 0; };
    auto shownCol = [&](int c) { return GetColumnWidth(c) > 0; };
    // The scan stops at the first non-fixed column even if that one is hidden; e.g. 5 columns, 1
    // fixed, columns 4 and 3 hidden: returns 2.
    auto lastShownCol = [&]() {
        int c = cols - 1;
        while (c > fixedCols && !shownCol(c))
            --c;
        return c;
    };
    CCellID next = focus;
    bool wrapped = false;
    bool backTab = key == VK_TAB && shift;

    switch (key) {
        case VK_DELETE: ClearSelectedCells(); break;
        case VK_DOWN: {
            // Moving down skips hidden rows and stays put if no shown row lies below; e.g. focus
            // row 3, row 4 hidden: row 5.
            int r = next.row + 1;
            while (r < rows && !shownRow(r))
                ++r;
            if (r < rows)
                next.row = r;
            break;
        }
        case VK_UP: {
            int r = next.row - 1;
            // Moving up never enters the fixed rows.
            while (r >= fixedRows && !shownRow(r))
                --r;
            if (r >= fixedRows)
                next.row = r;
            break;
        }
        case VK_RIGHT:
        case VK_TAB:
            if (!backTab) {
                int c = next.col + 1;
                while (c < cols && !shownCol(c))
                    ++c;
                if (c < cols) {
                    next.col = c;
                } else if (key == VK_TAB) {
                    int r = next.row + 1;
                    while (r < rows && !shownRow(r))
                        ++r;
                    if (r >= rows)
                        return false;
                    int first = fixedCols;
                    while (first < cols - 1 && !shownCol(first))
                        ++first;
                    next = CCellID(r, first);
                    wrapped = true;
                }
                break;
            }
            // Shift+Tab moves left, with the wrapping mirrored.
            [[fallthrough]];
        case VK_LEFT: {
            int c = next.col - 1;
            while (c >= fixedCols && !shownCol(c))
                --c;
            if (c >= fixedCols) {
                next.col = c;
            } else if (key == VK_TAB) {
                int r = next.row - 1;
                while (r >= fixedRows && !shownRow(r))
                    --r;
                if (r < fixedRows)
                    return false;
                next = CCellID(r, lastShownCol());
                wrapped = true;
            }
            break;
        }
        case VK_NEXT:
        case VK_PRIOR: {
            // The focus moves by as many rows as the page scroll actually moved; e.g. top row 10
            // before and 30 after moves focus from row 15 to 35, clamped to the last row. With no
            // scroll it jumps to the last row or the first non-fixed row.
            CCellID before = GetTopLeftScrolledCell();
            OnVScroll(key == VK_NEXT ? SB_PAGEDOWN : SB_PAGEUP);
            int moved = std::abs(GetTopLeftScrolledCell().row - before.row);
            if (key == VK_NEXT)
                next.row = moved ? std::min(rows - 1, next.row + moved) : rows - 1;
            else
                next.row = moved ? std::max(fixedRows, next.row - moved) : fixedRows;
            break;
        }
        case VK_HOME: {
            // Ctrl+Home also goes to the first non-fixed row; then the row is pushed down past
            // hidden rows, no further than the last row.
            if (ctrl) {
                OnVScroll(SB_TOP);
                OnHScroll(SB_LEFT);
                next.row = fixedRows;
            } else {
                OnHScroll(SB_LEFT);
            }
            int c = fixedCols;
            while (c < cols - 1 && !shownCol(c))
                ++c;
            next.col = c;
            int r = next.row;
            while (r < rows - 1 && !shownRow(r))
                ++r;
            next.row = r;
            break;
        }
        case VK_END: {
            // Ctrl+End goes to the last row, and both End forms scroll only when GetScrollIntoView
            // is set; the row then backs up past hidden rows to the fixed-row boundary at most.
            if (ctrl) {
                if (GetScrollIntoView()) {
                    OnVScroll(SB_BOTTOM);
                    OnHScroll(SB_RIGHT);
                }
                next.row = rows - 1;
            } else if (GetScrollIntoView()) {
                OnHScroll(SB_RIGHT);
            }
            next.col = lastShownCol();
            int r = next.row;
            while (r > fixedRows && !shownRow(r))
                --r;
            next.row = r;
            break;
        }
        case VK_F2: OnEditCell(focus.row, focus.col, QPoint(-1, -1), 1); break;
        default: return false;
    }

    // An unchanged focus skips selection and scrolling; Delete always ends here.
    if (next == focus)
        return true;
    // Keyboard moves borrow a selecting mouse mode so OnSelecting extends the selection, then
    // restore the idle mode. During an auto-scroll drag the mode is not idle, so this block is
    // skipped and only the focus moves.
    if (GetMouseMode() == MOUSE_NOTHING) {
        PreviousSelection().clear();
        SetMouseMode(GetListMode() ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS);
        // The selection anchor moves to the new cell unless Shift is held; Tab always moves it, so
        // Shift+Tab does not extend the selection.
        if (!shift || key == VK_TAB)
            SetSelectionStartCell(next);
        NotifyParent(next.row, next.col, LVN_ITEMCHANGING);
        OnSelecting(next);
        NotifyParent(next.row, next.col, LVN_ITEMCHANGED);
        SetMouseMode(MOUSE_NOTHING);
    }
    SetFocusCell(next);

    // An off-screen target is first scrolled one line in the direction of travel; a wrapped Tab
    // also jumps the horizontal scroll to its start, a wrapped back-tab to its limit.
    if (!IsCellVisible(next.row, next.col)) {
        switch (key) {
            case VK_RIGHT:
            case VK_TAB:
                if (key == VK_TAB && backTab) {
                    if (wrapped) {
                        OnVScroll(SB_LINEUP);
                        SetScrollPosition(SB_HORZ, GetScrollLimit(SB_HORZ));
                    } else {
                        OnHScroll(SB_LINELEFT);
                    }
                } else if (wrapped) {
                    OnVScroll(SB_LINEDOWN);
                    SetScrollPosition(SB_HORZ, 0);
                } else {
                    OnHScroll(SB_LINERIGHT);
                }
                break;
            case VK_LEFT: OnHScroll(SB_LINELEFT); break;
            case VK_UP: OnVScroll(SB_LINEUP); break;
            case VK_DOWN: OnVScroll(SB_LINEDOWN); break;
            default: break;
        }
        EnsureVisible(next);
        Refresh();
    }
    EnsureVisible(next);
    return true;
}

}  // namespace km
