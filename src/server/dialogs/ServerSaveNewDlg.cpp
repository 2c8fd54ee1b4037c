/*
 * Asks for a name under which a project is saved as a new server document. exec loads the existing
 * names first. OK accepts only a non-empty trimmed name that is not among them, and only stores it
 * in entered_: no server call is made here.
 */
#include "server/dialogs/ServerSaveNewDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "server/dialogs/DialogText.h"
#include "server/dialogs/ServerNameSet.h"

namespace km {

namespace {
constexpr const char* kContext = "ServerSaveNewDialog";
}

ServerSaveNewDlg::ServerSaveNewDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Tr(kContext, "Save Project As On Server"));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("name"));
    edit_->setMaxLength(255);
    auto* form = new QFormLayout;
    form->addRow(Tr(kContext, "Document name on server:"), edit_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(Tr("Common", "Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &ServerSaveNewDlg::OnOkClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

int ServerSaveNewDlg::exec() {
    // Without the name list the duplicate check cannot run, so the dialog is not shown.
    if (!CollectServerNames(names_, parentWidget()))
        return QDialog::Rejected;
    edit_->setFocus();
    return QDialog::exec();
}

void ServerSaveNewDlg::OnOkClicked() {
    const QString name = edit_->text().trimmed();
    if (name.isEmpty()) {
        ShowDialogMessage("Please enter document name.");
        edit_->setFocus();
        return;
    }
    // Compares the mapped form, the same mapping applied to the collected names, so names
    // differing only in letter case count as duplicates.
    if (names_.contains(UpperAsciiLetters(name))) {
        ShowDialogMessage("Document with this name already exists. Please enter new name.");
        edit_->setFocus();
        return;
    }
    // The trimmed text is kept, so leading and trailing spaces never reach the caller.
    entered_ = name;
    accept();
}

}  // namespace km
