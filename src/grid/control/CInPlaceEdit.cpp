#include "grid/control/CInPlaceEdit.h"

#include "grid/control/CGridCtrl.h"
#include "grid/control/GridKeys.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include <algorithm>

namespace km {
namespace {
// Shared by all editors: a scroll-bar click and the loss of focus may both
// end the same edit.
bool inEndEdit = false;
}  // namespace

CInPlaceEdit::CInPlaceEdit(CGridCtrl* grid, const QRect& rect, uint32_t style, unsigned, int row, int col,
                           const std::u16string& initialText, unsigned firstChar)
    : QLineEdit(grid->viewport()),
      grid_(grid),
      row_(row),
      col_(col),
      initialText_(initialText),
      exitOnArrows_(firstChar != 1),
      rect_(rect) {
    setObjectName(QStringLiteral("CInPlaceEdit"));
    setFrame(true);
    setAlignment((style & DT_RIGHT)    ? Qt::AlignRight
                 : (style & DT_CENTER) ? Qt::AlignHCenter
                                       : Qt::AlignLeft);
    setGeometry(rect_);
    setFont(grid->font());
    // Showing the initial text counts as a change too, so connect first.
    connect(this, &QLineEdit::textChanged, this, [this] { OnTextChanged(); });
    setText(QString::fromStdU16String(initialText));
    show();
    setFocus(Qt::OtherFocusReason);

    selectAll();
    if (firstChar == VK_BACK) {
        TypeChar(VK_BACK);
    } else if (firstChar == 1 || firstChar == VK_RETURN || firstChar == VK_TAB ||
               (firstChar >= VK_SPACE && firstChar <= VK_DOWN)) {
        // Opened by a click, Enter, or a key passed on from the previous
        // edit: the text stays selected and nothing is typed.
    } else {
        TypeChar(firstChar);
    }
}

CInPlaceEdit::~CInPlaceEdit() = default;

void CInPlaceEdit::TypeChar(unsigned character) {
    if (character == VK_BACK)
        backspace();
    else if (character >= 32)
        insert(QString(QChar(static_cast<char16_t>(character))));
}

bool CInPlaceEdit::event(QEvent* e) {
    // The editor wants every key, Tab included.
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    if (e->type() == QEvent::ShortcutOverride) {
        // Alt+key must not reach the dialog around the grid.
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->modifiers() & Qt::AltModifier) {
            e->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* event) {
    unsigned vk = ToVirtualKey(event->key());
    bool ctrl = event->modifiers() & Qt::ControlModifier;
    lastShift_ = (event->modifiers() & Qt::ShiftModifier) || event->key() == Qt::Key_Backtab;
    switch (ClassifyInPlaceKey(vk, ctrl, exitOnArrows_)) {
        case InPlaceKeyAction::Cancel:
            setText(QString::fromStdU16String(initialText_));
            FinishWithKey(vk);
            return;
        case InPlaceKeyAction::Finish: FinishWithKey(vk); return;
        case InPlaceKeyAction::Edit: break;
    }
    if (event->modifiers() & Qt::AltModifier)
        return;
    QLineEdit::keyPressEvent(event);
    GrowToText();
}

void CInPlaceEdit::FinishWithKey(unsigned key) {
    lastKey_ = key;
    grid_->setFocus(Qt::OtherFocusReason);
    // Without a focus change (the grid window inactive) the edit still ends.
    if (!closed_)
        EndEdit();
}

void CInPlaceEdit::GrowToText() {
    int width = fontMetrics().horizontalAdvance(text() + QStringLiteral("  "));
    if (width <= rect_.width())
        return;
    int right = std::min(rect_.left() + width, grid_->viewport()->width());
    rect_.setRight(right);
    setGeometry(rect_);
}

void CInPlaceEdit::OnTextChanged() {
    if (closed_)
        return;
    grid_->SetItemTextPlain(row_, col_, text().toStdU16String());
    grid_->SetModified(row_, col_);
    grid_->RedrawCell(row_, col_);
    emit grid_->cellEdited(row_, col_);
}

void CInPlaceEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason)
        EndEdit();
}

void CInPlaceEdit::EndEdit() {
    if (inEndEdit || closed_)
        return;
    inEndEdit = true;
    std::u16string text = this->text().toStdU16String();
    closed_ = true;
    grid_->OnInPlaceEditEnd(row_, col_, text, lastKey_, lastShift_);
    hide();
    deleteLater();
    inEndEdit = false;
}

}  // namespace km
