/*
 * Lists the server's documents sorted by title and, on OK, keeps the chosen one's Guid and name.
 * Its popup menu renames or removes a document on the server and then reloads the list. exec
 * fetches the list before showing anything, so a failed fetch returns Rejected without a window.
 * Each item keeps its project ID as text under kGuidRole, and every action reads the selection
 * back through TakeSelection.
 */
#include "server/dialogs/OpenFromServerDlg.h"

#include <QCollator>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "core/FormattedMessage.h"
#include "core/GuidText.h"
#include "server/ServerCalls.h"
#include "server/dialogs/DialogText.h"
#include "server/dialogs/ListBoxEx.h"
#include "server/dialogs/OptionsDlg.h"
#include "server/dialogs/RenameServerDocumentDlg.h"

namespace km {

namespace {
constexpr const char* kContext = "OpenFromServerDialog";
constexpr int kGuidRole = Qt::UserRole;
}  // namespace

OpenFromServerDlg::OpenFromServerDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Tr(kContext, "Open Document From Server"));
    list_ = new ListBoxEx(this);
    list_->setObjectName(QStringLiteral("documents"));
    menu_ = new QMenu(this);
    // The popup's actions are compared by identity in the CommandChosen handler below.
    rename_ = menu_->addAction(Tr("OpenFromServerPopupMenu", "Rename"));
    menu_->addSeparator();
    remove_ = menu_->addAction(Tr("OpenFromServerPopupMenu", "Remove From Server"));
    list_->SetMenu(menu_);
    connect(list_, &ListBoxEx::CommandChosen, this, [this](QAction* command) {
        if (command == rename_)
            OnRename();
        else if (command == remove_)
            OnRemoveFromServer();
    });
    // A double-click acts as OK on the current selection.
    connect(list_, &QListWidget::itemDoubleClicked, this, &OpenFromServerDlg::OnOkClicked);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(Tr("Common", "Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &OpenFromServerDlg::OnOkClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Tr(kContext, "Available documents:"), this));
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    resize(360, 320);
}

int OpenFromServerDlg::exec() {
    if (!FillDocumentList())
        return QDialog::Rejected;
    return QDialog::exec();
}

bool OpenFromServerDlg::FillDocumentList() {
    WaitCursor wait;
    list_->clear();
    std::vector<ProjectHeader> headers;
    const std::unique_ptr<ServerSettingsDialog> settings = MakeServerSettingsDialog(this);
    // On failure the dialog is rejected, which also closes it when this runs as the refresh after
    // a rename or removal.
    if (CallWithServerSettingsRetry(*settings, [&] { return ServerGetProjectList(headers); }) !=
        ServerResultOk) {
        reject();
        return false;
    }
    // Sorted as people read names, whatever order the server sends.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // stable_sort keeps the server's order among titles that compare equal ignoring case, such as
    // "Plan" and "plan".
    std::stable_sort(headers.begin(), headers.end(), [&](const ProjectHeader& a, const ProjectHeader& b) {
        return collator.compare(QString::fromStdU16String(a.Title), QString::fromStdU16String(b.Title)) < 0;
    });
    for (const ProjectHeader& header : headers) {
        auto* item = new QListWidgetItem(QString::fromStdU16String(header.Title), list_);
        item->setData(kGuidRole, QString::fromStdU16String(header.ProjectID));
    }
    return true;
}

bool OpenFromServerDlg::TakeSelection(Guid& id, QString& name) const {
    QListWidgetItem* item = list_->currentItem();
    // A current item that is not selected does not count.
    if (!item || !item->isSelected())
        return false;
    id = StringToGuid(item->data(kGuidRole).toString().toStdString());
    name = item->text();
    return true;
}

void OpenFromServerDlg::OnOkClicked() {
    // chosenGuid_ and chosenName_ change only when a document is selected.
    if (!TakeSelection(chosenGuid_, chosenName_)) {
        ShowDialogMessage("Please select a document to open.");
        return;
    }
    accept();
}

void OpenFromServerDlg::OnRename() {
    Guid id;
    QString name;
    if (!TakeSelection(id, name))
        return;
    RenameServerDocumentDlg dialog(id, name, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The new name is read trimmed from the rename dialog's edit, and the signal goes out before
    // the list is reloaded.
    emit DocumentRenamed(id, dialog.NewNameEdit()->text().trimmed());
    ShowDialogMessage("Server document renamed successfully.", PromptIcon::Information);
    FillDocumentList();
}

void OpenFromServerDlg::OnRemoveFromServer() {
    Guid id;
    QString name;
    if (!TakeSelection(id, name))
        return;
    // Nothing is removed unless the user answers Yes.
    const PromptAnswer answer = ShowMessage(
        FormatTranslatedMessage("MessageBox", "Are you sure you want to delete document '%1%' on server?",
                                name.toStdU16String()),
        PromptButtons::YesNo, PromptIcon::Question);
    if (answer != PromptAnswer::Yes)
        return;
    // A failed removal leaves the list as it is.
    if (ServerRemoveProject(id) != ServerResultOk)
        return;
    ShowMessage(
        FormatTranslatedMessage("MessageBox", "Document '%1%' has been deleted.", name.toStdU16String()),
        PromptButtons::Ok, PromptIcon::Information);
    FillDocumentList();
}

}  // namespace km
