/*
 * Draws a combo cell with a drop-down button at its right edge while the cell can be edited, and
 * edits it by opening a CInPlaceList over the cell. The button's width is the style's scroll-bar
 * extent, which also widens the cell's measured extent. While the list is open the cell's own text
 * is not painted, and GetEditWnd and EndEdit reach through the cell's editor to that list.
 */
#include "grid/control/CGridCellCombo.h"

#include "grid/control/CGridCtrl.h"
#include "grid/control/CInPlaceList.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace km {
namespace {

int ScrollBarExtent() {
    // Without an application object there is no style to ask, so 16 pixels is used.
    return QApplication::instance() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
}

}  // namespace

const GridCellClass* CGridCellCombo::ClassRecord() {
    static const GridCellClass record{"CGridCellCombo", CGridCell::ClassRecord(),
                                      []() -> CGridCellBase* { return new CGridCellCombo; }};
    return &record;
}

QWidget* CGridCellCombo::GetEditWnd() const {
    auto* list = dynamic_cast<CInPlaceList*>(CGridCell::GetEditWnd());
    // Only the low two style bits choose the kind; 0x3 is the list-only style with nothing to
    // type, so no line edit is handed out.
    if (!list || (style_ & 0x3) == CBS_DROPDOWNLIST)
        return nullptr;
    return list->lineEdit();
}

bool CGridCellCombo::Draw(QPainter* dc, int row, int col, GridRect rect, bool erase) {
    GridStore* grid = GetGrid();
    int s = ScrollBarExtent();
    // The button needs room in both directions: with s = 16, a cell 16 pixels wide or high gets no
    // button and keeps its full text area.
    if (dc && grid && grid->IsEditable() && !IsReadOnly() && !IsEditing() && rect.Width() > s &&
        rect.Height() > s) {
        GridRect button{rect.right - s, rect.top, rect.right, rect.bottom};
        QStyleOption option;
        option.rect =
            QRect(button.left, button.top, button.right - button.left + 1, button.bottom - button.top + 1);
        option.state = QStyle::State_Enabled | QStyle::State_Raised;
        if (QApplication::instance()) {
            QApplication::style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, dc);
            QApplication::style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, dc);
        }
        rect.right = button.left - 1;
    }
    if (!IsEditing())
        return CGridCell::Draw(dc, row, col, rect, erase);
    // Under the open list the text is hidden, not lost.
    std::u16string kept = GetText();
    SetText(u"");
    bool result = CGridCell::Draw(dc, row, col, rect, erase);
    SetText(kept);
    return result;
}

QSize CGridCellCombo::GetCellExtent(const TextMeasurer* measurer) {
    QSize size = CGridCell::GetCellExtent(measurer);
    int s = ScrollBarExtent();
    // For example, text measuring 40 by 12 with s = 16 gives 56 by 16.
    return QSize(size.width() + s, std::max(size.height(), s));
}

bool CGridCellCombo::Edit(int row, int col, GridRect rect, QPoint, unsigned id, unsigned character) {
    auto* grid = dynamic_cast<CGridCtrl*>(GetGrid());
    if (!grid)
        return false;
    QRect area(QPoint(rect.left, rect.top), QPoint(rect.right, rect.bottom));
    SetEditing(true, nullptr);
    auto* list = new CInPlaceList(grid, area, style_, id, row, col, GetTextColor(), GetBackColor(), options_,
                                  GetText(), character);
    SetEditing(true, list);
    return true;
}

void CGridCellCombo::EndEdit() {
    if (auto* list = dynamic_cast<CInPlaceList*>(CGridCell::GetEditWnd()))
        list->EndEdit();
}

}  // namespace km
