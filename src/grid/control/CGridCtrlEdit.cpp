// In-place editing from the grid's side: deciding to edit, opening the
// editors for the cells, and taking the text back when an edit ends.
#include "grid/control/CGridCtrl.h"

#include "grid/control/CGridCellBase.h"
#include "grid/control/CGridCellCheck.h"
#include "grid/control/CInPlaceEdit.h"
#include "grid/control/CInPlaceList.h"
#include "grid/control/CTitleTip.h"
#include "grid/control/GridKeys.h"

#include <QPointer>
#include <QTimer>

namespace km {

void CGridCtrl::HideTitleTip() {
    if (titleTip_)
        titleTip_->Hide();
}

void CGridCtrl::OnEditCell(int row, int col, QPoint point, unsigned character) {
    HideTitleTip();
    CGridCellBase* cell = GetCell(row, col);
    if (!cell || !IsEditable() || cell->IsReadOnly())
        return;
    if (cell->GetRuntimeClass()->IsDerivedFrom(CGridCellCheck::ClassRecord()))
        return;  // a check box toggles; it has no text to edit
    EnsureVisible(row, col);
    GridRect rect;
    if (!IsCellVisible(row, col) || !GetCellBounds(row, col, rect))
        return;
    if (NotifyParent(row, col, LVN_BEGINLABELEDITW) < 0)
        return;
    cell->Edit(row, col, rect, point, CInPlaceEdit::kControlId, character);
}

QWidget* CGridCtrl::CreateInPlaceEdit(int row, int col, const GridRect& rect, uint32_t style, unsigned id,
                                      const std::u16string& text, unsigned character) {
    // Cell bounds are inclusive; the editor covers the whole cell.
    QRect area(QPoint(rect.left, rect.top), QPoint(rect.right, rect.bottom));
    return new CInPlaceEdit(this, area, style, id, row, col, text, character);
}

void CGridCtrl::SendCharToEditor(QWidget* editor, unsigned character) {
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        if (auto* inPlace = dynamic_cast<CInPlaceEdit*>(edit))
            inPlace->TypeChar(character);
}

void CGridCtrl::EndInPlaceEdit(QWidget* editor) {
    if (auto* edit = dynamic_cast<CInPlaceEdit*>(editor))
        edit->EndEdit();
    else if (auto* list = dynamic_cast<CInPlaceList*>(editor))
        list->EndEdit();
}

void CGridCtrl::OnInPlaceEditEnd(int row, int col, const std::u16string& text, unsigned lastKey, bool shift) {
    OnEndEditCell(row, col, text);
    bool goesOn = lastKey == VK_TAB || (lastKey >= VK_PRIOR && lastKey <= VK_DOWN);
    if (!goesOn)
        return;
    // The next cell opens once the closing editor has let go of the focus.
    QPointer<CGridCtrl> self(this);
    QTimer::singleShot(0, this, [self, lastKey, shift] {
        if (!self)
            return;
        self->OnKeyDown(lastKey, shift, false);
        CCellID focus = self->GetFocusCell();
        self->OnEditCell(focus.row, focus.col, QPoint(-1, -1), lastKey);
    });
}

}  // namespace km
