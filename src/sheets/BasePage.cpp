/*
 * Implements the page life cycle shared by all tabs. CreateWindow runs OnInitDialog once, which
 * themes the child controls, loads them and sizes the grid. UpdateData runs DoDataExchange, whose
 * base step adds the page's Validate only when a modified page is being saved. OnApply and
 * OnCancel carry the sheet's Apply and Undo, and painting and resizing keep the themed background
 * and the grid in step with the page.
 */
#include "sheets/BasePage.h"

#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include "platform/UserPrompt.h"
#include "sheets/BaseSheet.h"
#include "sheets/DataExchange.h"
#include "sheets/ThemedSurfaces.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/tree/TreeView.h"

namespace km {

BasePage::BasePage(const QString& title, KestrelmondeDoc* document) : title_(title), document_(document) {}

BasePage::~BasePage() = default;

bool BasePage::IsDataValid() const {
    // The message and control that Validate fills are dropped; callers that need them call
    // Validate directly.
    std::u16string message;
    QWidget* control = nullptr;
    bool isEdit = false;
    return Validate(message, control, isEdit);
}

bool BasePage::Validate(std::u16string&, QWidget*&, bool&) const {
    return true;
}

void BasePage::CreateWindow() {
    if (created_)
        return;
    // created_ is set before OnInitDialog, so a nested CreateWindow call while the page is being
    // built does nothing.
    created_ = true;
    OnInitDialog();
}

void BasePage::OnInitDialog() {
    CreateThemedTabBrush(tabBrush_, *this);
    // The derived page has built its controls by now.
    for (QWidget* child : findChildren<QWidget*>())
        ThemedCtlColor(*this, *child, tabBrush_);
    LoadControls();
    PlaceGridControl();
}

void BasePage::PlaceGridControl() {
    if (!grid_ || !sheet_)
        return;
    const QWidget* view = sheet_->parentWidget();
    if (!view)
        return;
    // With a 23-pixel apply button (also the fallback), the grid stops 23 pixels short of the
    // view's right edge and 63 pixels (11*23/4 in integer division) above its bottom; negative
    // sizes are clamped to 0.
    const int h = sheet_->ApplyButton() ? sheet_->ApplyButton()->height() : 23;
    const QRect area = view->rect();
    const QPoint topLeft = grid_->pos();
    const int right = area.x() + area.width() - h;
    const int bottom = area.y() + area.height() - (11 * h) / 4;
    grid_->setGeometry(topLeft.x(), topLeft.y(), std::max(0, right - topLeft.x()),
                       std::max(0, bottom - topLeft.y()));
}

bool BasePage::UpdateData(bool saveAndValidate) {
    // Before the page is built there are no controls to exchange, so the call reports success.
    if (!created_)
        return true;
    DataExchange dx(*this, saveAndValidate);
    DoDataExchange(dx);
    // False when any check failed during the exchange, including the page's own Validate added by
    // DoDataExchange.
    return !dx.Failed();
}

void BasePage::DoDataExchange(DataExchange& dx) {
    // A page without edits shows what is stored: stored values that fail
    // the page's checks must not keep the user on it (the status pane names
    // the fault). The fields' own checks still run.
    if (!dx.Saving() || !IsModified())
        return;
    std::u16string message;
    QWidget* control = nullptr;
    bool isEdit = false;
    if (!Validate(message, control, isEdit))
        dx.Fail(message, control, isEdit);
}

void BasePage::ShowExchangeFailure(const std::u16string& message, QWidget* control, bool isEdit) {
    if (sheet_)
        sheet_->SetRedraw(true);
    update();
    Prompt().Show(message, PromptButtons::Ok, PromptIcon::None, u"Kestrelmonde");
    // Without a control only the message is shown; a control that is not an edit gets the focus
    // but no selection.
    if (!control)
        return;
    control->setFocus(Qt::OtherFocusReason);
    if (!isEdit)
        return;
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->selectAll();
    else if (auto* text = qobject_cast<QTextEdit*>(control))
        text->selectAll();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->selectAll();
}

bool BasePage::OnApply() {
    // Every path returns false, so the sheet stays on its tab. The active page, which need not be
    // this one, saves its controls; then the document is marked modified and the other pages
    // reload.
    if (!sheet_)
        return false;
    BasePage* active = sheet_->GetActivePage();
    if (active)
        active->SaveControls();
    if (document_)
        document_->SetModifiedFlag(true);
    sheet_->RefreshOtherPages(active);
    return false;
}

void BasePage::OnCancel() {
    if (IsNewObject()) {
        // Posted: the tree's Delete replaces the sheet, which must not
        // happen while the sheet is still inside its own button handler.
        if (TreeView* tree = sheet_ && sheet_->Document() ? TreeViewOf(*sheet_->Document()) : nullptr) {
            QPointer<TreeView> guard(tree);
            QMetaObject::invokeMethod(
                tree,
                [guard] {
                    if (guard)
                        guard->OnCommand(treecmd::Delete);
                },
                Qt::QueuedConnection);
        }
        return;
    }
    // Undo on an object that was applied before reloads the controls from the model, dropping the
    // edits.
    LoadControls();
}

bool BasePage::OnQueryCancel() {
    OnCancel();
    return false;
}

void BasePage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (!DrawThemedTabBackground(*this, painter))
        QWidget::paintEvent(event);
}

void BasePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Before the first show there is no grid to place and no brush to rebuild; after it, both
    // follow the new size.
    if (!created_)
        return;
    PlaceGridControl();
    CreateThemedTabBrush(tabBrush_, *this);
}

}  // namespace km
