#pragma once
// Registers a new login on the project server; the server mails the new
// user's password, so the dialog asks for none.

#include <QDialog>

class QLineEdit;

namespace km {

class RegisterNewUser : public QDialog {
    Q_OBJECT
public:
    explicit RegisterNewUser(QWidget* parent = nullptr);

    // The whole trimmed address must match; letters of either case.
    static bool IsPlausibleEmail(const QString& address);

    QLineEdit* LoginEdit() const { return login_; }
    QLineEdit* NameEdit() const { return name_; }
    QLineEdit* EmailEdit() const { return email_; }

public slots:
    void OnOkClicked();

private:
    QLineEdit* login_;
    QLineEdit* name_;
    QLineEdit* email_;
};

}  // namespace km
