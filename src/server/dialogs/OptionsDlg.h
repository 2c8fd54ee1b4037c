#pragma once
// The "Server Configuration" dialog: the login on the security page, the
// service address and proxy on the connection page. The options file is
// written only by OK; Cancel reads it back, dropping what a tab switch
// already put into the options.

#include <QDialog>

#include <memory>

#include "server/ServerSettingsDialog.h"

class QTabWidget;

namespace km {

class OptionsConnectionTab;
class OptionsSecurityTab;

class OptionsDlg : public QDialog, public ServerSettingsDialog {
    Q_OBJECT
public:
    explicit OptionsDlg(QWidget* parent = nullptr);

    // Loads the pages from the options and shows the dialog; one object may
    // be shown again, each time from the current options.
    bool DoModal() override;

    QTabWidget* Tabs() const { return tabs_; }
    OptionsSecurityTab* SecurityTab() const { return security_; }
    OptionsConnectionTab* ConnectionTab() const { return connection_; }

public slots:
    void OnOkClicked();
    void reject() override;

private:
    void LoadPages();

    QTabWidget* tabs_;
    OptionsSecurityTab* security_;
    OptionsConnectionTab* connection_;
};

// The settings dialog of the retry loops that follow a failed server call.
std::unique_ptr<ServerSettingsDialog> MakeServerSettingsDialog(QWidget* parent = nullptr);

}  // namespace km
