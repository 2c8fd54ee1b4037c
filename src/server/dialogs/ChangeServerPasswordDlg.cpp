/*
 * Builds a four-field password form and checks the trimmed entries in a fixed order when OK is
 * pressed. Only when every check passes does it ask the server to change the password. The dialog
 * closes, and keeps the login and new password for GetLogin and GetNewPassword, only after that
 * call succeeds. A failed check or call leaves the dialog open with the entries as typed.
 */
#include "server/dialogs/ChangeServerPasswordDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Options.h"
#include "server/ServerCalls.h"
#include "server/dialogs/DialogText.h"

namespace km {

namespace {
constexpr const char* kContext = "ChangeServerPasswordDialog";

QLineEdit* MakeEdit(QWidget* parent, const char* name, bool password) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // All four entries are limited to 50 characters.
    edit->setMaxLength(50);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}
}  // namespace

ChangeServerPasswordDlg::ChangeServerPasswordDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Tr(kContext, "Change Server User Password"));
    login_ = MakeEdit(this, "login", false);
    old_ = MakeEdit(this, "oldPassword", true);
    new_ = MakeEdit(this, "newPassword", true);
    repeat_ = MakeEdit(this, "repeatPassword", true);
    auto* form = new QFormLayout;
    form->addRow(Tr(kContext, "Login:"), login_);
    form->addRow(Tr(kContext, "Old password:"), old_);
    form->addRow(Tr(kContext, "New password:"), new_);
    form->addRow(Tr(kContext, "Re-enter new password:"), repeat_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(Tr("Common", "Cancel"), QDialogButtonBox::RejectRole);
    // OK runs the checks rather than closing the dialog at once.
    connect(buttons, &QDialogButtonBox::accepted, this, &ChangeServerPasswordDlg::OnOkClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The login is filled from the stored options, so focus starts in the old password field.
    ShowStoredLogin();
    old_->setFocus();
}

void ChangeServerPasswordDlg::ShowStoredLogin() {
    // With no options instance, the login field stays empty.
    if (const Options* options = Options::Instance())
        login_->setText(QString::fromStdString(options->GetUserLogin()));
}

void ChangeServerPasswordDlg::OnOkClicked() {
    // Entries are trimmed, so a password of only spaces counts as empty and surrounding spaces are
    // never sent.
    const QString login = login_->text().trimmed();
    const QString oldPassword = old_->text().trimmed();
    const QString newPassword = new_->text().trimmed();
    const QString repeated = repeat_->text().trimmed();
    struct Check {
        bool failed;
        const char* message;
        QLineEdit* focus;
    };
    // The first failing check wins, in this order.
    const Check checks[] = {
        {login.isEmpty(), "Please enter user login.", login_},
        {oldPassword.isEmpty(), "Please enter the old (current) password.", old_},
        {newPassword.isEmpty(), "Please enter the new password.", new_},
        {repeated.isEmpty(), "Please re-enter the new password.", repeat_},
        {newPassword == oldPassword, "New password should not be equal to old password.", new_},
        {newPassword != repeated, "New passwords do not match.", new_},
        {newPassword.size() <= 5, "New password must contain at least 6 characters.", new_},
        {newPassword == login, "New password should not be equal to login name.", new_},
    };
    // With old and new both "abc12", the equality check fires before the length check; a new
    // "abc12" passing the earlier checks fails on length, since 5 UTF-16 units are too few.
    for (const Check& check : checks) {
        if (!check.failed)
            continue;
        ShowDialogMessage(check.message);
        check.focus->setFocus();
        return;
    }
    // On any result but ServerResultOk the dialog stays open for another try.
    if (ServerChangeUserPassword(login.toStdU16String(), oldPassword.toStdU16String(),
                                 newPassword.toStdU16String()) != ServerResultOk)
        return;
    // Set only after success, for the caller to read once the dialog is accepted.
    sentLogin_ = login;
    sentPassword_ = newPassword;
    ShowDialogMessage("User password has been changed successfully.", PromptIcon::Information);
    accept();
}

}  // namespace km
