#pragma once
// Asks for the project's budget password (entering a budget tab, removing
// the password). Any text, the empty one too, goes to the project's check.

#include "shell/dialogs/PasswordEdits.h"

namespace km {

class PasswordDlg : public PasswordDialogBase {
    Q_OBJECT
public:
    explicit PasswordDlg(QWidget* parent = nullptr);
    std::u16string GetPassword() const { return Text(password_); }

private:
    QLineEdit* password_;
};

}  // namespace km
