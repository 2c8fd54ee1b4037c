#pragma once
// The "Security" page of the server settings: login, password, whether to
// remember them, and the account dialogs.

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace km {

class OptionsSecurityTab : public QWidget {
    Q_OBJECT
public:
    explicit OptionsSecurityTab(QWidget* parent = nullptr);

    void LoadFromOptions();
    void SaveToOptions();

    QLineEdit* LoginEdit() const { return login_; }
    QLineEdit* PasswordEdit() const { return password_; }
    QCheckBox* RememberBox() const { return remember_; }
    QLabel* SecretStoreNote() const { return secretNote_; }
    QLabel* ClearTextNote() const { return clearTextNote_; }
    // Shows the note that login and password travel readable while the
    // service address is a plain http one.
    void FollowServiceUrl(const QString& url);

public slots:
    void OnRegisterNewUser();
    void OnChangeUserPassword();

private:
    QLineEdit* login_;
    QLineEdit* password_;
    QCheckBox* remember_;
    QLabel* secretNote_;
    QLabel* clearTextNote_;
};

}  // namespace km
