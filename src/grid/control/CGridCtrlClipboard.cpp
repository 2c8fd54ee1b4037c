// Copy, cut and paste as Unicode text (tab between fields, CR LF between
// rows), and dragging the selection's text from cell to cell.
#include "grid/control/CGridCtrl.h"

#include "core/DragUnderWay.h"
#include "grid/control/CGridCellBase.h"
#include "grid/control/CGridDropTarget.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <memory>

namespace km {
namespace {

// The Ctrl bit of the key state that the drop handlers read; any other modifier gives 0, which
// means move.
constexpr unsigned kCtrlKeyState = 8;

// Fields and lines split at single characters; an empty text gives one
// empty part, as the split of the paste algorithm expects.
std::vector<std::u16string> Split(const std::u16string& text, char16_t separator) {
    // For example, "a\t\tb" split at tab gives "a", "" and "b", and "a\t" gives "a" and "".
    std::vector<std::u16string> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

// Drops ASCII white space at both ends; this also removes the '\r' left at the end of a line,
// because lines are split at '\n' only.
std::u16string Trim(const std::u16string& s) {
    auto space = [](char16_t c) {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
    };
    size_t b = 0, e = s.size();
    while (b < e && space(s[b]))
        ++b;
    while (e > b && space(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

unsigned KeyState(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ControlModifier) ? kCtrlKeyState : 0;
}

}  // namespace

QMimeData* CGridCtrl::CopyTextFromGrid() {
    // The text covers the bounding box of the selection, so a field is empty but still
    // tab-separated when its cell is unselected. For example, with only the diagonal of a 2 by 2
    // box selected, the text is "a\t\r\n\td". Hidden rows and columns, those of height or width 0
    // or less, add nothing. The caller owns the returned data; it is nullptr when there is no
    // valid selection inside the grid.
    CCellRange range = GetSelectionBounds();
    if (!range.IsValid() || range.maxRow >= GetRowCount() || range.maxCol >= GetColumnCount())
        return nullptr;
    std::u16string text;
    for (int row = range.minRow; row <= range.maxRow; ++row) {
        if (GetRowHeight(row) <= 0)
            continue;
        for (int col = range.minCol; col <= range.maxCol; ++col) {
            if (GetColumnWidth(col) <= 0)
                continue;
            CGridCellBase* cell = GetCell(row, col);
            if (cell && cell->IsSelected())
                text += cell->GetText();
            if (col != range.maxCol)
                text += u'\t';
        }
        if (row != range.maxRow)
            text += u"\r\n";
    }
    auto* data = new QMimeData;
    data->setText(QString::fromStdU16String(text));
    return data;
}

bool CGridCtrl::PasteTextToGrid(int row, int col, const QMimeData* data, bool select) {
    CGridCellBase* target = GetCell(row, col);
    // The target itself must accept text; cells further into the pasted block are checked one by
    // one by ReplaceCellText.
    if (!target || !IsEditable() || target->IsReadOnly() || !data || !data->hasText())
        return false;
    std::u16string text = data->text().toStdU16String();
    // Everything from the first NUL character on is discarded.
    if (size_t nul = text.find(u'\0'); nul != std::u16string::npos)
        text.resize(nul);

    // The pasted block starts at the target with its far corner at -1, and the corner grows as
    // each cell is written.
    CCellRange pasted(row, col, -1, -1);
    int rowShift = 0;
    std::vector<std::u16string> lines = Split(text, u'\n');
    for (size_t k = 0; k < lines.size(); ++k) {
        // Hidden rows are stepped over, and rowShift keeps the step for every later line. For
        // example, pasting three lines at row 2 while row 3 is hidden writes rows 2, 4 and 5.
        int targetRow = row + static_cast<int>(k) + rowShift;
        while (targetRow < GetRowCount() && GetRowHeight(targetRow) <= 0) {
            ++targetRow;
            ++rowShift;
        }
        // An empty line still uses up a row. "a\r\n" splits into "a\r" and "", so a trailing line
        // break writes nothing more.
        if (lines[k].empty())
            continue;
        int colShift = 0;
        std::vector<std::u16string> fields = Split(lines[k], u'\t');
        for (size_t j = 0; j < fields.size(); ++j) {
            int targetCol = col + static_cast<int>(j) + colShift;
            while (targetCol < GetColumnCount() && GetColumnWidth(targetCol) <= 0) {
                ++targetCol;
                ++colShift;
            }
            // Fields that fall past the last row or column are dropped.
            if (!IsValid(targetRow, targetCol))
                continue;
            // Each field goes through the same permission, notification and validation path as
            // typing. The cell is then unselected, so the later selection of the block starts from
            // a known state.
            ReplaceCellText(targetRow, targetCol, Trim(fields[j]));
            SetItemState(targetRow, targetCol, GetItemState(targetRow, targetCol) & ~GVIS_SELECTED);
            pasted.maxRow = std::max(pasted.maxRow, targetRow);
            pasted.maxCol = std::max(pasted.maxCol, targetCol);
        }
    }
    if (select) {
        // A drop passes false, so the selection is cleared instead.
        SelectRange(pasted.minRow, pasted.minCol, pasted.maxRow, pasted.maxCol, true, true);
    } else {
        ResetSelection();
        Refresh();
    }
    return true;
}

void CGridCtrl::ReplaceCellText(int row, int col, const std::u16string& text) {
    CGridCellBase* cell = GetCell(row, col);
    if (!cell || !IsEditable() || cell->IsReadOnly())
        return;
    // A negative answer from the parent refuses the change before the cell is touched.
    if (NotifyParent(row, col, LVN_BEGINLABELEDITW) < 0)
        return;
    std::u16string old = cell->GetText();
    // Unchanged text commits nothing, and cellEdited is not emitted.
    if (old != text)
        CommitCellText(row, col, old, text);
}

void CGridCtrl::ClearSelectedCells() {
    if (!IsEditable())
        return;
    // The IDs are copied out first, so the rewrite loop does not walk SelectedCells() while cells
    // are being changed.
    std::vector<CCellID> cells;
    for (const auto& [key, id] : SelectedCells())
        cells.push_back(id);
    for (const CCellID& id : cells)
        ReplaceCellText(id.row, id.col, u"");
}

// ---- Commands

bool CGridCtrl::CanEditCopy() const {
    return GetSelectedCount() > 0;
}

bool CGridCtrl::CanEditPaste() const {
    CCellID focus = GetFocusCell();
    CGridCellBase* cell = GetCell(focus.row, focus.col);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // The check uses the focus cell, while OnEditPaste prefers the top-left cell of the selection.
    return cell && !cell->IsReadOnly() && IsEditable() && data && data->hasText();
}

void CGridCtrl::OnEditCut() {
    if (!IsEditable())
        return;
    QMimeData* data = CopyTextFromGrid();
    if (!data)
        return;
    QApplication::clipboard()->setMimeData(data);
    // The clipboard gets every selected cell's text. Read-only cells then keep their text, because
    // ReplaceCellText passes over them.
    ClearSelectedCells();
}

void CGridCtrl::OnEditCopy() {
    // The clipboard owns the data from here on, so the text outlives the grid.
    if (QMimeData* data = CopyTextFromGrid())
        QApplication::clipboard()->setMimeData(data);
}

void CGridCtrl::OnEditPaste() {
    if (!IsEditable())
        return;
    CCellRange range = GetSelectionBounds();
    // The target is the top-left cell of the selection, or else the focus cell, or else the
    // top-left cell scrolled into view.
    CCellID target = range.IsValid() ? range.GetTopLeft() : GetFocusCell();
    if (!IsValid(target))
        target = GetTopLeftScrolledCell();
    CGridCellBase* cell = GetCell(target.row, target.col);
    if (!cell)
        return;
    // With a line editor open, the paste goes into the editor's text and not into the cells. A
    // list-only combo has no line edit, so it falls through to the grid paste.
    if (cell->IsEditing()) {
        if (auto* edit = qobject_cast<QLineEdit*>(cell->GetEditWnd())) {
            edit->paste();
            return;
        }
    }
    if (const QMimeData* data = QApplication::clipboard()->mimeData())
        PasteTextToGrid(target.row, target.col, data, true);
}

void CGridCtrl::OnEditSelectAll() {
    // ITEMCHANGING is reported for the cell of the last left press, and ITEMCHANGED for the focus
    // cell.
    NotifyParent(leftClickDownCell_.row, leftClickDownCell_.col, LVN_ITEMCHANGING);
    SelectWholeGrid();
    CCellID focus = GetFocusCell();
    NotifyParent(focus.row, focus.col, LVN_ITEMCHANGED);
}

// ---- Drag and drop

void CGridCtrl::StartDrag() {
    if (!GetDragAndDrop())
        return;
    // The data stays owned here until the QDrag takes it over.
    std::unique_ptr<QMimeData> data(CopyTextFromGrid());
    if (!data)
        return;
    CCellRange range = GetSelectionBounds();
    NotifyParent(range.minRow, range.minCol, LVN_BEGINDRAG);
    SetMouseMode(MOUSE_DRAGGING);
    // The press that started the drag no longer counts as held.
    leftButtonDown_ = false;
    auto* drag = new QDrag(this);
    drag->setMimeData(data.release());
    QPoint hotSpot;
    QPixmap image = MakeDragImage(hotSpot);
    if (!image.isNull()) {
        drag->setPixmap(image);
        drag->setHotSpot(hotSpot);
    }
    Qt::DropAction result = Qt::IgnoreAction;
    {
        // The drag's own loop runs events: nothing may close this grid's
        // document under it meanwhile.
        const DragUnderWay underWay;
        // exec runs until the drop or the cancel. A drop on this grid is handled inside this call.
        result = drag->exec(Qt::CopyAction | Qt::MoveAction);
    }
    // Only a move empties the source cells; a copy leaves them as they were.
    if (result == Qt::MoveAction)
        ClearSelectedCells();
    SetMouseMode(MOUSE_NOTHING);
}

QPixmap CGridCtrl::MakeDragImage(QPoint& hotSpot) {
    CCellID focus = GetFocusCell();
    CGridCellBase* cell = GetCell(focus.row, focus.col);
    GridRect bounds;
    if (!cell || !GetCellBounds(focus.row, focus.col, bounds))
        return QPixmap();
    // Bounds are inclusive, hence the +1: left 10 and right 89 give a width of 80.
    int width = bounds.right - bounds.left + 1;
    int height = bounds.bottom - bounds.top + 1;
    QPixmap image(width, height);
    // The normal cells' background shows through.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    cell->Draw(&painter, focus.row, focus.col, GridRect{0, 0, width - 1, height - 1}, true);
    painter.end();
    // With the hot spot at the bottom-right corner, the image hangs up and to the left of the
    // pointer; an 80 by 20 cell gives (80, 20).
    hotSpot = QPoint(width, height);
    return image;
}

int CGridCtrl::HandleDragEnter(const QMimeData* data, unsigned keyState, QPoint point) {
    if (!GetDragAndDrop() || !data || !data->hasText())
        return 0;
    // The cell under the pointer is remembered and highlighted as the drop target only when it can
    // be edited. Ctrl then chooses copy; otherwise the drop is a move.
    lastDragOver_ = GetCellFromPt(point, false);
    if (!IsValid(lastDragOver_) || !CanEditCell(lastDragOver_))
        return 0;
    SetItemState(lastDragOver_.row, lastDragOver_.col,
                 GetItemState(lastDragOver_.row, lastDragOver_.col) | GVIS_DROPHILITED);
    RedrawCell(lastDragOver_.row, lastDragOver_.col);
    return (keyState & kCtrlKeyState) ? Qt::CopyAction : Qt::MoveAction;
}

int CGridCtrl::HandleDragOver(const QMimeData* data, unsigned keyState, QPoint point) {
    if (!GetDragAndDrop() || !IsEditable() || !data || !data->hasText())
        return 0;
    CCellID id = GetCellFromPt(point, false);
    // Off the cells, the highlight is removed and the remembered cell is forgotten, so a later
    // drop here finds no target.
    if (!IsValid(id)) {
        HandleDragLeave();
        lastDragOver_ = CCellID();
        return 0;
    }
    if (!CanEditCell(id))
        return 0;
    // The highlight moves only when the pointer reaches another cell, and the previous cell is
    // cleared first.
    if (id != lastDragOver_) {
        if (IsValid(lastDragOver_)) {
            SetItemState(lastDragOver_.row, lastDragOver_.col,
                         GetItemState(lastDragOver_.row, lastDragOver_.col) & ~GVIS_DROPHILITED);
            RedrawCell(lastDragOver_.row, lastDragOver_.col);
        }
        lastDragOver_ = id;
        SetItemState(id.row, id.col, GetItemState(id.row, id.col) | GVIS_DROPHILITED);
        RedrawCell(id.row, id.col);
    }
    return (keyState & kCtrlKeyState) ? Qt::CopyAction : Qt::MoveAction;
}

void CGridCtrl::HandleDragLeave() {
    if (!IsValid(lastDragOver_))
        return;
    SetItemState(lastDragOver_.row, lastDragOver_.col,
                 GetItemState(lastDragOver_.row, lastDragOver_.col) & ~GVIS_DROPHILITED);
    RedrawCell(lastDragOver_.row, lastDragOver_.col);
}

bool CGridCtrl::HandleDrop(const QMimeData* data, int, QPoint) {
    SetMouseMode(MOUSE_NOTHING);
    // The drop goes to the last highlighted cell, not to the drop point, which is why the point is
    // unused.
    CGridCellBase* cell = GetCell(lastDragOver_.row, lastDragOver_.col);
    if (!GetDragAndDrop() || !IsEditable() || !IsValid(lastDragOver_) || (cell && cell->IsReadOnly()))
        return false;
    // The highlight is removed before the paste. The paste passes false, so it resets the
    // selection instead of selecting the pasted block.
    HandleDragLeave();
    return PasteTextToGrid(lastDragOver_.row, lastDragOver_.col, data, false);
}

void CGridCtrl::dragEnterEvent(QDragEnterEvent* event) {
    int effect = dropTarget_ ? dropTarget_->OnDragEnter(this, event->mimeData(), KeyState(event->modifiers()),
                                                        event->position().toPoint())
                             : 0;
    if (effect) {
        event->setDropAction(static_cast<Qt::DropAction>(effect));
        event->accept();
    } else {
        // Still accepted, so that the pointer may move on to an editable cell.
        event->setDropAction(Qt::IgnoreAction);
        // The event is accepted with no action, which keeps the drag moving over this grid.
        event->accept();
    }
}

void CGridCtrl::dragMoveEvent(QDragMoveEvent* event) {
    int effect = dropTarget_ ? dropTarget_->OnDragOver(this, event->mimeData(), KeyState(event->modifiers()),
                                                       event->position().toPoint())
                             : 0;
    if (effect) {
        event->setDropAction(static_cast<Qt::DropAction>(effect));
        event->accept();
    } else {
        event->ignore();
    }
}

void CGridCtrl::dragLeaveEvent(QDragLeaveEvent*) {
    if (dropTarget_)
        dropTarget_->OnDragLeave(this);
}

void CGridCtrl::dropEvent(QDropEvent* event) {
    // Copy or move is chosen from Ctrl at the moment of the drop, whatever action the drag
    // proposed.
    Qt::DropAction action = (event->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction;
    bool done =
        dropTarget_ && dropTarget_->OnDrop(this, event->mimeData(), action, event->position().toPoint());
    if (done) {
        event->setDropAction(action);
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace km
