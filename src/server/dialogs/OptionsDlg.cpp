/*
 * Hosts the security and connection pages in tabs and ties them to the Options instance. Pages are
 * loaded on construction and on every DoModal. OK checks the port, then saves both pages before
 * writing the options file, and Cancel reads the file back.
 */
#include "server/dialogs/OptionsDlg.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/Options.h"
#include "server/dialogs/DialogText.h"
#include "server/dialogs/OptionsConnectionTab.h"
#include "server/dialogs/OptionsSecurityTab.h"

namespace km {

namespace {
constexpr const char* kContext = "ServerOptionsDialog";
}

OptionsDlg::OptionsDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Tr(kContext, "Server Configuration"));
    tabs_ = new QTabWidget(this);
    // Created without a parent; addTab reparents each page into the tab widget, which then owns
    // it.
    security_ = new OptionsSecurityTab;
    connection_ = new OptionsConnectionTab;
    tabs_->addTab(security_, Tr(kContext, "Security"));
    tabs_->addTab(connection_, Tr(kContext, "Connection"));
    // Server calls from the security page's buttons use the connection as
    // it stands on its page.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { connection_->SaveToOptions(); });
    // Keeps the security page's plain-http note in step with the address as it is edited on the
    // other tab.
    connect(connection_->UrlEdit(), &QLineEdit::textChanged, security_,
            &OptionsSecurityTab::FollowServiceUrl);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    buttons->addButton(Tr("Common", "Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &OptionsDlg::OnOkClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &OptionsDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons);
    // Wide enough for a whole service address.
    setMinimumWidth(480);
    LoadPages();
}

void OptionsDlg::LoadPages() {
    security_->LoadFromOptions();
    connection_->LoadFromOptions();
    security_->FollowServiceUrl(connection_->UrlEdit()->text());
    // Blocked so that moving back to the first page while loading does not fire the handler that
    // writes the connection page into the options.
    tabs_->blockSignals(true);
    tabs_->setCurrentIndex(0);
    tabs_->blockSignals(false);
    security_->LoginEdit()->setFocus();
}

bool OptionsDlg::DoModal() {
    LoadPages();
    return exec() == QDialog::Accepted;
}

void OptionsDlg::OnOkClicked() {
    // A port above the highest number would wrap around to another port.
    if (!connection_->IsPortValid()) {
        ShowDialogMessage("The proxy port must be a number from 0 to 65535.", PromptIcon::Warning);
        tabs_->setCurrentWidget(connection_);
        connection_->PortEdit()->setFocus();
        return;
    }
    // Both pages go into the options before Save writes them out; an invalid port has already
    // returned above before anything is stored.
    security_->SaveToOptions();
    connection_->SaveToOptions();
    if (Options* options = Options::Instance())
        options->Save();
    accept();
}

void OptionsDlg::reject() {
    // Reading the file back drops what a tab switch already stored in memory; Escape and the
    // window's close button also end here.
    if (Options* options = Options::Instance())
        options->Load();
    QDialog::reject();
}

std::unique_ptr<ServerSettingsDialog> MakeServerSettingsDialog(QWidget* parent) {
    // Callers see only the ServerSettingsDialog interface and show it through DoModal.
    return std::make_unique<OptionsDlg>(parent);
}

}  // namespace km
