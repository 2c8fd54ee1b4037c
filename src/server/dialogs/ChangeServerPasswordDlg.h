#pragma once
// Changes the server password of a login after checking the entries in a
// fixed order; hands the login and new password back to the settings page.

#include <QDialog>

class QLineEdit;

namespace km {

class ChangeServerPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit ChangeServerPasswordDlg(QWidget* parent = nullptr);

    // As sent to the server (trimmed); valid after OK.
    QString GetLogin() const { return sentLogin_; }
    QString GetNewPassword() const { return sentPassword_; }

    QLineEdit* LoginEdit() const { return login_; }
    QLineEdit* OldPasswordEdit() const { return old_; }
    QLineEdit* NewPasswordEdit() const { return new_; }
    QLineEdit* RepeatEdit() const { return repeat_; }

public slots:
    void OnOkClicked();

private:
    void ShowStoredLogin();

    QLineEdit* login_;
    QLineEdit* old_;
    QLineEdit* new_;
    QLineEdit* repeat_;
    QString sentLogin_;
    QString sentPassword_;
};

}  // namespace km
