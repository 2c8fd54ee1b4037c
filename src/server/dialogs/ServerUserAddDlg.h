#pragma once
// Asks for a login to share a project with; accepts only a login that is
// registered on the server.

#include <QDialog>

class QLineEdit;

namespace km {

class ServerUserAddDlg : public QDialog {
    Q_OBJECT
public:
    explicit ServerUserAddDlg(QWidget* parent = nullptr);

    // The login as typed; valid after OK.
    QString GetEnteredText() const { return entered_; }
    QLineEdit* LoginEdit() const { return edit_; }

public slots:
    void OnOkClicked();

private:
    QLineEdit* edit_;
    QString entered_;
};

}  // namespace km
