/*
 * Builds the security page of the server settings: login, password, the remember box, two notes
 * and buttons for the account dialogs. LoadFromOptions and SaveToOptions move the three values
 * between the widgets and the Options instance, and the note on where remembered passwords live is
 * chosen from the options at load time. FollowServiceUrl is driven from outside with the service
 * address and only toggles the plain-http note. The account buttons open modal dialogs over the
 * top-level window; only the password change feeds its result back into the fields.
 */
#include "server/dialogs/OptionsSecurityTab.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Options.h"
#include "platform/SecretStore.h"
#include "server/dialogs/ChangeServerPasswordDlg.h"
#include "server/dialogs/DialogText.h"
#include "server/dialogs/RegisterNewUser.h"

namespace km {

namespace {
constexpr const char* kContext = "ServerOptionsDialog";
}

OptionsSecurityTab::OptionsSecurityTab(QWidget* parent) : QWidget(parent) {
    auto* intro =
        new QLabel(Tr(kContext, "Please enter your login and password for Kestrelmonde server."), this);
    intro->setWordWrap(true);
    login_ = new QLineEdit(this);
    login_->setObjectName(QStringLiteral("login"));
    login_->setMaxLength(50);
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("password"));
    password_->setMaxLength(50);
    password_->setEchoMode(QLineEdit::Password);
    remember_ = new QCheckBox(Tr(kContext, "Remember login and password on this PC"), this);
    remember_->setObjectName(QStringLiteral("remember"));
    // Where a remembered password ends up matters to the user: say it.
    secretNote_ = new QLabel(this);
    secretNote_->setObjectName(QStringLiteral("secretStoreNote"));
    secretNote_->setWordWrap(true);
    // The connection page's words: the login and password typed here are
    // what travels unencrypted.
    clearTextNote_ = new QLabel(
        Tr(kContext, "The address is plain http: login and password travel unencrypted in every request."),
        this);
    clearTextNote_->setObjectName(QStringLiteral("clearTextNote"));
    clearTextNote_->setWordWrap(true);
    // Hidden until FollowServiceUrl sees a plain http address.
    clearTextNote_->setVisible(false);
    auto* registerText = new QLabel(Tr(kContext,
                                       "If you do not have a login and password for Kestrelmonde server, you "
                                       "may register as a new user."),
                                    this);
    registerText->setWordWrap(true);
    auto* registerButton = new QPushButton(Tr(kContext, "Register New User..."), this);
    registerButton->setObjectName(QStringLiteral("registerNewUser"));
    // Not auto-default, so a focused account button never takes Enter away from the dialog's OK
    // button.
    registerButton->setAutoDefault(false);
    auto* changeButton = new QPushButton(Tr(kContext, "Change User Password..."), this);
    changeButton->setObjectName(QStringLiteral("changePassword"));
    changeButton->setAutoDefault(false);
    connect(registerButton, &QPushButton::clicked, this, &OptionsSecurityTab::OnRegisterNewUser);
    connect(changeButton, &QPushButton::clicked, this, &OptionsSecurityTab::OnChangeUserPassword);

    auto* form = new QFormLayout;
    form->addRow(Tr(kContext, "Login:"), login_);
    form->addRow(Tr(kContext, "Password:"), password_);
    auto* accountButtons = new QHBoxLayout;
    accountButtons->addWidget(registerButton);
    accountButtons->addWidget(changeButton);
    accountButtons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(remember_);
    layout->addWidget(secretNote_);
    layout->addWidget(clearTextNote_);
    layout->addWidget(registerText);
    layout->addLayout(accountButtons);
    layout->addStretch();
}

void OptionsSecurityTab::LoadFromOptions() {
    const Options* options = Options::Instance();
    if (!options)
        return;
    login_->setText(QString::fromStdString(options->GetUserLogin()));
    password_->setText(QString::fromStdString(options->GetUserPassword()));
    remember_->setChecked(options->GetFlag("RememberPassword"));
    // Where the options actually put them, as decided when they were loaded.
    secretNote_->setText(options->UsesSecretStore()
                             ? Tr(kContext, "Remembered passwords are kept in the desktop's secret store.")
                             : Tr(kContext,
                                  "No keyring answers: remembered passwords are kept in the options file, "
                                  "scrambled but not encrypted."));
}

void OptionsSecurityTab::FollowServiceUrl(const QString& url) {
    clearTextNote_->setHidden(!url.trimmed().startsWith(QLatin1String("http:"), Qt::CaseInsensitive));
}

void OptionsSecurityTab::SaveToOptions() {
    Options* options = Options::Instance();
    if (!options)
        return;
    const bool remember = remember_->isChecked();
    // The flag is stored first, and the same value is handed to both setters along with the text.
    options->SetFlag("RememberPassword", remember);
    options->SetUserLogin(login_->text().toStdString(), remember);
    options->SetUserPassword(password_->text().toStdString(), remember);
}

void OptionsSecurityTab::OnRegisterNewUser() {
    // window() is the settings dialog, so registration is modal over it; the result is ignored
    // because the new password arrives by mail, not here.
    RegisterNewUser dialog(window());
    dialog.exec();
}

void OptionsSecurityTab::OnChangeUserPassword() {
    ChangeServerPasswordDlg dialog(window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Only on acceptance are the new credentials copied into the fields; they reach the options
    // only when the settings dialog's OK saves this page.
    login_->setText(dialog.GetLogin());
    password_->setText(dialog.GetNewPassword());
}

}  // namespace km
