#pragma once
// Sets a budget password on a project without one: 4 to 32 characters,
// typed twice alike.

#include "shell/dialogs/PasswordEdits.h"

namespace km {

class SetPasswordDlg : public PasswordDialogBase {
    Q_OBJECT
public:
    explicit SetPasswordDlg(QWidget* parent = nullptr);
    std::u16string GetPassword() const { return Text(password_); }

protected:
    bool Validate() override;

private:
    QLineEdit* password_;
    QLineEdit* repeat_;
};

}  // namespace km
