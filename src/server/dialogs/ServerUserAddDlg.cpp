/*
 * Builds the add-user dialog and decides its outcome in OnOkClicked. An empty login keeps the
 * dialog open with a message. A failed server call or an unregistered login rejects it. Only a
 * registered login is stored in entered_ and accepted.
 */
#include "server/dialogs/ServerUserAddDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/FormattedMessage.h"
#include "server/ServerCalls.h"
#include "server/dialogs/DialogText.h"
#include "server/dialogs/OptionsDlg.h"

namespace km {

namespace {
constexpr const char* kContext = "ServerUserAddDialog";
}

ServerUserAddDlg::ServerUserAddDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Tr(kContext, "Add Server User"));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("login"));
    edit_->setMaxLength(50);
    auto* form = new QFormLayout;
    form->addRow(Tr(kContext, "User Login:"), edit_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Add"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(Tr("Common", "Cancel"), QDialogButtonBox::RejectRole);
    // The Add button goes to OnOkClicked rather than to accept, so the dialog closes as Accepted
    // only through the server check.
    connect(buttons, &QDialogButtonBox::accepted, this, &ServerUserAddDlg::OnOkClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    edit_->setFocus();
}

void ServerUserAddDlg::OnOkClicked() {
    // The login is sent as typed, without trimming, so a login of spaces only is not empty and
    // goes to the server.
    const QString login = edit_->text();
    if (login.isEmpty()) {
        ShowDialogMessage("Please enter user login.");
        return;
    }
    bool registered = false;
    const std::unique_ptr<ServerSettingsDialog> settings = MakeServerSettingsDialog(this);
    // The lookup runs through CallWithServerSettingsRetry with the settings dialog; registered is
    // filled by the lambda and read only when the result is ServerResultOk.
    const ServerResult result = CallWithServerSettingsRetry(
        *settings, [&] { return ServerIsUserRegistered(registered, login.toStdU16String()); });
    if (result != ServerResultOk) {
        // Any result other than Ok closes the dialog as Rejected, leaving entered_ empty.
        reject();
        return;
    }
    if (registered) {
        entered_ = login;
        accept();
        return;
    }
    // An unregistered login is reported and the dialog is rejected, not kept open for another try.
    ShowMessage(FormatTranslatedMessage("MessageBox", "User '%1%' is not registered on server.",
                                        login.toStdU16String()));
    reject();
}

}  // namespace km
