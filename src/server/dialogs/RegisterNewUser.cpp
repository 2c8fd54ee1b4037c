/*
 * Collects a login, an optional name and an email for a new server account and sends them with
 * ServerRegisterUser. OnOkClicked checks the fields in order and stops at the first problem, with
 * focus on the field to correct; a doubtful email only asks for confirmation. The dialog closes
 * only after the server call returns ServerResultOk and the success message has been shown.
 */
#include "server/dialogs/RegisterNewUser.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <regex>

#include "core/FormattedMessage.h"
#include "core/Translator.h"
#include "server/ServerCalls.h"
#include "server/dialogs/DialogText.h"

namespace km {

namespace {
constexpr const char* kContext = "RegisterNewUserDialog";
}

RegisterNewUser::RegisterNewUser(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Tr(kContext, "Register New Server User"));
    login_ = new QLineEdit(this);
    login_->setObjectName(QStringLiteral("login"));
    login_->setMaxLength(50);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("name"));
    name_->setMaxLength(100);
    email_ = new QLineEdit(this);
    email_->setObjectName(QStringLiteral("email"));
    email_->setMaxLength(255);

    auto* form = new QFormLayout;
    form->addRow(Tr(kContext, "Login:"), login_);
    form->addRow(Tr(kContext, "Name (optional):"), name_);
    form->addRow(Tr(kContext, "Email:"), email_);
    auto* note =
        new QLabel(Tr(kContext,
                      "NOTE: Password for accessing Kestrelmonde server will be emailed to this address. "
                      "Please make sure you enter a valid email address."),
                   this);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(Tr(kContext, "Register"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(Tr("Common", "Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &RegisterNewUser::OnOkClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
    login_->setFocus();
}

bool RegisterNewUser::IsPlausibleEmail(const QString& address) {
    static const std::regex pattern("^[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,4}$",
                                    std::regex::ECMAScript | std::regex::icase);
    return std::regex_match(address.toStdString(), pattern);
}

void RegisterNewUser::OnOkClicked() {
    const QString login = login_->text().trimmed();
    // Not trimmed, unlike the login and email, and it may stay empty.
    const QString name = name_->text();
    const QString email = email_->text().trimmed();
    if (login.isEmpty()) {
        ShowDialogMessage("Please enter login for new user.");
        login_->setFocus();
        return;
    }
    if (email.isEmpty()) {
        ShowDialogMessage("Please enter email address.");
        email_->setFocus();
        return;
    }
    if (!IsPlausibleEmail(email)) {
        const PromptAnswer answer = ShowMessage(
            Translator::Translate(
                "MessageBox",
                "Are you sure email address is valid?\nUser password will be sent to this address."),
            PromptButtons::YesNo, PromptIcon::Question);
        // Any answer but Yes returns to the email field; Yes sends the address as typed.
        if (answer != PromptAnswer::Yes) {
            email_->setFocus();
            return;
        }
    }
    if (ServerRegisterUser(login.toStdU16String(), name.toStdU16String(), email.toStdU16String()) !=
        ServerResultOk)
        return;
    // %1% and %2% are filled with the login and the email, in that order.
    ShowMessage(
        FormatTranslatedMessageArgs("MessageBox",
                                    "User '%1%' has been registered on Kestrelmonde server.\nUser password "
                                    "has been emailed to '%2%'.",
                                    {login.toStdU16String(), email.toStdU16String()}),
        PromptButtons::Ok, PromptIcon::Information);
    accept();
}

}  // namespace km
