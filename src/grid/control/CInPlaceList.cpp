/*
 * Opens a combo box over a cell and keeps its choice in step with the grid. It is either a fixed
 * drop-down list or an editable one with a CComboEdit. The constructor fills and sorts the
 * options, selects the best match for the cell's text and places the caret as the opening key
 * asks. It then shows the list open. Option changes are written into the cell at once. Key presses
 * and focus loss lead to EndEdit, which passes the final text and closing key to OnInPlaceEditEnd
 * and then deletes the widget later.
 */
#include "grid/control/CInPlaceList.h"

#include "grid/control/CGridCellCombo.h"
#include "grid/control/CGridCtrl.h"
#include "grid/control/GridKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>

#include <algorithm>

namespace km {
namespace {
// Shared by every list editor, so a focus-out caused by hide() or by the grid's end-of-edit
// handling cannot start a second EndEdit while one runs.
bool inEndEdit = false;

int ScrollBarExtent() {
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}
}  // namespace

CComboEdit::CComboEdit(CInPlaceList* owner) : QLineEdit(owner), owner_(owner) {}

// Focus also leaves the line edit when the popup opens. FocusStaysWithList keeps that from ending
// the edit.
void CComboEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!owner_->FocusStaysWithList(event))
        owner_->EndEdit();
}

CInPlaceList::CInPlaceList(CGridCtrl* grid, const QRect& rect, uint32_t style, unsigned, int row, int col,
                           COLORREF textColour, COLORREF backColour,
                           const std::vector<std::u16string>& options, const std::u16string& initialText,
                           unsigned firstChar)
    : QComboBox(grid->viewport()),
      grid_(grid),
      initialText_(initialText),
      row_(row),
      col_(col),
      textColour_(textColour),
      backColour_(backColour) {
    setObjectName(QStringLiteral("CInPlaceList"));
    // Only the low two style bits select the combo kind. Any kind other than CBS_DROPDOWNLIST gets
    // a typed-in edit field whose focus loss also ends the edit.
    bool dropDownList = (style & 0x3) == CBS_DROPDOWNLIST;
    if (!dropDownList) {
        setEditable(true);
        edit_ = new CComboEdit(this);
        setLineEdit(edit_);
    }
    // Typed text is never added to the options.
    setInsertPolicy(QComboBox::NoInsert);
    setGeometry(rect);
    setFont(grid->font());
    setMaxVisibleItems(kListLines);
    QStringList items;
    for (const std::u16string& option : options)
        items << QString::fromStdU16String(option);
    // The stable sort keeps options that differ only in case in their given order, e.g. "b", "A",
    // "a" becomes "A", "a", "b".
    if (style & CBS_SORT) {
        // Sorted lists order their options regardless of case.
        std::stable_sort(items.begin(), items.end(), [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
    }
    addItems(items);
    droppedWidth_ = ComputeDroppedWidth();
    view()->setMinimumWidth(droppedWidth_);

    QString initial = QString::fromStdU16String(initialText);
    // This runs before the change signal is connected, so the initial selection writes nothing
    // into the cell. The match ignores case: an initial "ap" selects "Apple". With no match, an
    // editable list shows the text as is, and a fixed list selects nothing (-1).
    int match = findText(initial, Qt::MatchStartsWith);
    if (match >= 0)
        setCurrentIndex(match);
    else if (!dropDownList)
        setEditText(initial);
    else
        setCurrentIndex(-1);

    // The user's choice goes into the cell at once.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) {
        // After EndEdit has begun, changes such as those caused by hiding the popup no longer
        // reach the cell.
        if (closed_)
            return;
        grid_->SetItemTextPlain(row_, col_, currentText().toStdU16String());
        grid_->RedrawCell(row_, col_);
    });

    show();
    setFocus(Qt::OtherFocusReason);
    if (edit_) {
        // Code 1 or Enter puts the caret after the text, and Backspace also deletes its last
        // character. Page and arrow codes select everything. Any other code selects everything
        // and, when it is 32 or above, types that character over the selection.
        if (firstChar == 1 || firstChar == VK_RETURN) {
            edit_->end(false);
        } else if (firstChar == VK_BACK) {
            edit_->end(false);
            edit_->backspace();
        } else if (firstChar == VK_PRIOR || firstChar == VK_NEXT ||
                   (firstChar >= VK_LEFT && firstChar <= VK_DOWN)) {
            edit_->selectAll();
        } else {
            edit_->selectAll();
            if (firstChar >= 32)
                edit_->insert(QString(QChar(static_cast<char16_t>(firstChar))));
        }
    }
    showPopup();
}

CInPlaceList::~CInPlaceList() = default;

int CInPlaceList::ComputeDroppedWidth() const {
    QFontMetrics metrics(font());
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    // Example: a widest option of 150, a scroll bar of 16 and a '0' of 8 give 174. A widest option
    // of 190 would give 214, which is cut to 200.
    int width = widest + ScrollBarExtent() + metrics.horizontalAdvance(QLatin1Char('0'));
    return std::min(width, kMaxDroppedWidth);
}

bool CInPlaceList::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Tab and Backtab are taken here, before focus handling can move focus on, so they close
        // the edit like other finishing keys.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QComboBox::event(e);
}

void CInPlaceList::keyPressEvent(QKeyEvent* event) {
    unsigned vk = ToVirtualKey(event->key());
    bool ctrl = event->modifiers() & Qt::ControlModifier;
    lastShift_ = (event->modifiers() & Qt::ShiftModifier) || event->key() == Qt::Key_Backtab;
    switch (ClassifyInPlaceKey(vk, ctrl, exitOnArrows_)) {
        case InPlaceKeyAction::Cancel:
            setEditText(QString::fromStdU16String(initialText_));
            // A fixed list restores its selection to the exact match, or -1. Signals are blocked,
            // so the restored choice is not written into the cell.
            if (!edit_) {
                int match = findText(QString::fromStdU16String(initialText_), Qt::MatchExactly);
                QSignalBlocker block(this);
                setCurrentIndex(match);
            }
            FinishWithKey(vk);
            return;
        case InPlaceKeyAction::Finish: FinishWithKey(vk); return;
        case InPlaceKeyAction::Edit: break;
    }
    QComboBox::keyPressEvent(event);
}

void CInPlaceList::FinishWithKey(unsigned key) {
    lastKey_ = key;
    // Moving focus to the grid normally ends the edit through focusOutEvent. The direct call
    // covers the case where no focus change happens.
    grid_->setFocus(Qt::OtherFocusReason);
    if (!closed_)
        EndEdit();
}

bool CInPlaceList::FocusStaysWithList(QFocusEvent* event) const {
    // The dropped list is a window of its own; focus moving into it stays
    // within the edit.
    return event->reason() == Qt::PopupFocusReason || view()->window()->isVisible();
}

void CInPlaceList::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    if (!FocusStaysWithList(event))
        EndEdit();
}

void CInPlaceList::EndEdit() {
    if (inEndEdit || closed_)
        return;
    inEndEdit = true;
    // closed_ is set before hidePopup, so index changes from closing the list are not written to
    // the cell.
    closed_ = true;
    hidePopup();
    std::u16string text = currentText().toStdU16String();
    // An editable list reports what was typed, which may match no option.
    if (edit_)
        text = edit_->text().toStdU16String();
    grid_->OnInPlaceEditEnd(row_, col_, text, lastKey_, lastShift_);
    hide();
    deleteLater();
    inEndEdit = false;
}

}  // namespace km
