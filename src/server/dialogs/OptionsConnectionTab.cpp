/*
 * Builds the connection page of the server settings and moves its values to and from the shared
 * Options instance. The constructor lays out the service address with its Default button and
 * plain-http warning, then the proxy switch, type, address, port and credentials. LoadFromOptions
 * fills the widgets and then runs the proxy and warning handlers, so enabled state, cleared fields
 * and warning visibility match what was loaded; SaveToOptions writes every field back. The two
 * check boxes form a chain: unchecking the proxy box also unchecks authorization, which in turn
 * clears and disables the login and password.
 */
#include "server/dialogs/OptionsConnectionTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/Options.h"
#include "server/dialogs/DialogText.h"

namespace km {

namespace {
constexpr const char* kContext = "ServerOptionsDialog";

// Names each edit so it can be found by object name, and caps its length; the port gets 5, so at
// most 99999 can be typed.
QLineEdit* MakeEdit(QWidget* parent, const char* name, int limit) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(limit);
    return edit;
}
}  // namespace

OptionsConnectionTab::OptionsConnectionTab(QWidget* parent) : QWidget(parent) {
    url_ = MakeEdit(this, "url", 255);
    auto* defaultButton = new QPushButton(Tr(kContext, "Default"), this);
    defaultButton->setObjectName(QStringLiteral("default"));
    defaultButton->setAutoDefault(false);
    httpWarning_ = new QLabel(
        Tr(kContext, "The address is plain http: login and password travel unencrypted in every request."),
        this);
    httpWarning_->setObjectName(QStringLiteral("plainHttpWarning"));
    httpWarning_->setWordWrap(true);
    useProxy_ = new QCheckBox(Tr(kContext, "Use Proxy Server"), this);
    useProxy_->setObjectName(QStringLiteral("useProxy"));
    type_ = new QComboBox(this);
    type_->setObjectName(QStringLiteral("proxyType"));
    type_->addItems({QStringLiteral("HTTP"), QStringLiteral("SOCKS5")});
    address_ = MakeEdit(this, "proxyAddress", 255);
    port_ = MakeEdit(this, "proxyPort", 5);
    // Digits only, up to five, and empty is allowed while typing; values above 65535 still get
    // through and are caught by IsPortValid.
    port_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), port_));
    auth_ = new QCheckBox(Tr(kContext, "Proxy Requires Authorization"), this);
    auth_->setObjectName(QStringLiteral("proxyAuth"));
    proxyLogin_ = MakeEdit(this, "proxyLogin", 255);
    proxyPassword_ = MakeEdit(this, "proxyPassword", 255);
    proxyPassword_->setEchoMode(QLineEdit::Password);

    connect(useProxy_, &QCheckBox::clicked, this, &OptionsConnectionTab::OnUseProxyClicked);
    connect(auth_, &QCheckBox::clicked, this, &OptionsConnectionTab::OnProxyAuthClicked);
    connect(defaultButton, &QPushButton::clicked, this, &OptionsConnectionTab::OnDefaultClicked);
    // Runs on every change, so the warning follows the address whether it is typed or set by
    // Default.
    connect(url_, &QLineEdit::textChanged, this, &OptionsConnectionTab::UpdateHttpWarning);

    auto* urlRow = new QHBoxLayout;
    urlRow->addWidget(url_, 1);
    urlRow->addWidget(defaultButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Tr(kContext, "Kestrelmonde Server URL:"), this));
    layout->addLayout(urlRow);
    layout->addWidget(httpWarning_);
    layout->addWidget(useProxy_);
    auto* proxy = new QFormLayout;
    proxy->addRow(Tr(kContext, "Proxy Type:"), type_);
    proxy->addRow(Tr(kContext, "Proxy Address:"), address_);
    proxy->addRow(Tr(kContext, "Port:"), port_);
    layout->addLayout(proxy);
    layout->addWidget(auth_);
    auto* credentials = new QFormLayout;
    credentials->addRow(Tr(kContext, "Login:"), proxyLogin_);
    credentials->addRow(Tr(kContext, "Password:"), proxyPassword_);
    layout->addLayout(credentials);
    layout->addStretch();
}

void OptionsConnectionTab::LoadFromOptions() {
    const Options* options = Options::Instance();
    if (!options)
        return;
    url_->setText(QString::fromStdString(options->GetWebServiceURL()));
    useProxy_->setChecked(options->GetFlag("UseProxyServer"));
    address_->setText(QString::fromStdString(options->GetProxyAddress()));
    port_->setText(QString::fromStdString(options->GetProxyPort()));
    // Any stored type other than "HTTP" selects index 1, SOCKS5, so the combo's item order must
    // match these indices.
    type_->setCurrentIndex(options->GetProxyType() == "HTTP" ? 0 : 1);
    auth_->setChecked(options->GetFlag("ProxyRequiresAuth"));
    proxyLogin_->setText(QString::fromStdString(options->GetProxyLogin()));
    proxyPassword_->setText(QString::fromStdString(options->GetProxyPassword()));
    // Runs after both check boxes are set. With the proxy box off it clears the address and port
    // just loaded and unchecks authorization. Either way, the nested auth handler then clears the
    // credentials if authorization is off.
    OnUseProxyClicked();
    UpdateHttpWarning();
}

void OptionsConnectionTab::SaveToOptions() {
    Options* options = Options::Instance();
    if (!options)
        return;
    options->SetAttribute("WebServiceURL", url_->text().toStdString());
    options->SetFlag("UseProxyServer", useProxy_->isChecked());
    options->SetAttribute("ProxyAddress", address_->text().toStdString());
    options->SetAttribute("ProxyPort", port_->text().toStdString());
    // Stores the visible text, "HTTP" or "SOCKS5", the same strings LoadFromOptions compares
    // against.
    options->SetAttribute("ProxyType", type_->currentText().toStdString());
    options->SetAttribute("ProxyLogin", proxyLogin_->text().toStdString());
    options->SetProxyPassword(proxyPassword_->text().toStdString());
    options->SetFlag("ProxyRequiresAuth", auth_->isChecked());
}

bool OptionsConnectionTab::IsPortValid() const {
    // The validator already limits the text to digits, so only the upper bound is checked: "8080"
    // passes, "70000" fails, and an empty field passes.
    return port_->text().isEmpty() || port_->text().toInt() <= 65535;
}

void OptionsConnectionTab::OnUseProxyClicked() {
    const bool on = useProxy_->isChecked();
    // Turning the proxy off discards its settings rather than only greying them, so a later save
    // stores an empty address and port, no authorization and type HTTP.
    if (!on) {
        address_->clear();
        port_->clear();
        auth_->setChecked(false);
        type_->setCurrentIndex(0);
    }
    for (QWidget* w : {static_cast<QWidget*>(address_), static_cast<QWidget*>(port_),
                       static_cast<QWidget*>(type_), static_cast<QWidget*>(auth_)})
        w->setEnabled(on);
    // Called last so the credentials follow the authorization box, which may just have been
    // unchecked above.
    OnProxyAuthClicked();
}

void OptionsConnectionTab::OnProxyAuthClicked() {
    const bool on = auth_->isChecked();
    if (!on) {
        proxyLogin_->clear();
        proxyPassword_->clear();
    }
    proxyLogin_->setEnabled(on);
    proxyPassword_->setEnabled(on);
}

void OptionsConnectionTab::OnDefaultClicked() {
    url_->setText(QString::fromStdString(Options::GetDefaultWebServiceURL()));
    useProxy_->setChecked(false);
    address_->setText(QString::fromStdString(Options::GetDefaultProxyAddress()));
    port_->setText(QString::fromStdString(Options::GetDefaultProxyAddress()));
    type_->setCurrentIndex(Options::GetDefaultProxyType() == "HTTP" ? 0 : 1);
    // The proxy box is unchecked here, so this disables the proxy widgets and clears the address,
    // the port and the credentials.
    OnUseProxyClicked();
}

void OptionsConnectionTab::UpdateHttpWarning() {
    httpWarning_->setVisible(url_->text().trimmed().startsWith(QLatin1String("http:"), Qt::CaseInsensitive));
}

}  // namespace km
