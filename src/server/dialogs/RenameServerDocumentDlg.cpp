/*
 * Renames one server document, known by its id, after checking the new name against the names the
 * server already lists. exec fetches those names before the dialog shows and returns Rejected if
 * that fails. The Rename button sends the rename and accepts only on success.
 */
#include "server/dialogs/RenameServerDocumentDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "server/ServerCalls.h"
#include "server/dialogs/DialogText.h"
#include "server/dialogs/ServerNameSet.h"

namespace km {

namespace {
constexpr const char* kContext = "RenameServerDocumentDialog";
}

RenameServerDocumentDlg::RenameServerDocumentDlg(const Guid& id, const QString& oldName, QWidget* parent)
    : QDialog(parent), id_(id), oldName_(oldName) {
    setWindowTitle(Tr(kContext, "Rename Server Document"));
    auto* note =
        new QLabel(Tr(kContext,
                      "You are going to change document name on server. This will change the name by which "
                      "the document is listed in 'Open Document From Server' dialog. To change project name "
                      "inside the document, use General tab on Project level."),
                   this);
    note->setWordWrap(true);
    old_ = new QLineEdit(this);
    old_->setObjectName(QStringLiteral("oldName"));
    old_->setReadOnly(true);
    new_ = new QLineEdit(this);
    new_->setObjectName(QStringLiteral("newName"));
    new_->setMaxLength(255);
    auto* form = new QFormLayout;
    form->addRow(Tr(kContext, "Old document name:"), old_);
    form->addRow(Tr(kContext, "New document name:"), new_);
    auto* buttons = new QDialogButtonBox(this);
    // ActionRole means the button box does not accept on this button; acceptance comes from
    // OnRenameClicked alone.
    rename_ = buttons->addButton(Tr(kContext, "Rename"), QDialogButtonBox::ActionRole);
    rename_->setObjectName(QStringLiteral("rename"));
    rename_->setAutoDefault(false);
    QPushButton* cancel = buttons->addButton(Tr("Common", "Cancel"), QDialogButtonBox::RejectRole);
    cancel->setDefault(true);
    connect(rename_, &QPushButton::clicked, this, &RenameServerDocumentDlg::OnRenameClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

int RenameServerDocumentDlg::exec() {
    // If collecting names fails, the dialog is never shown.
    if (!CollectServerNames(names_, parentWidget()))
        return QDialog::Rejected;
    old_->setText(oldName_);
    new_->setFocus();
    return QDialog::exec();
}

void RenameServerDocumentDlg::OnRenameClicked() {
    // Trimmed, so a name of spaces only counts as empty.
    const QString name = new_->text().trimmed();
    if (name.isEmpty()) {
        ShowDialogMessage("Please enter document name.");
        new_->setFocus();
        return;
    }
    // The old name is in the set too: renaming to it in any case is refused.
    if (names_.contains(UpperAsciiLetters(name))) {
        ShowDialogMessage("Document with this name already exists. Please enter new name.");
        new_->setFocus();
        return;
    }
    // On failure the dialog stays open for another try.
    if (ServerRenameProject(id_, name.toStdU16String()) != ServerResultOk)
        return;
    accept();
}

}  // namespace km
