#pragma once
// Replaces the budget password: the old one (checked by the caller), and
// a new one of 4 to 32 characters, typed twice alike and not the old one.

#include "shell/dialogs/PasswordEdits.h"

namespace km {

class ChangePasswordDlg : public PasswordDialogBase {
    Q_OBJECT
public:
    explicit ChangePasswordDlg(QWidget* parent = nullptr);
    std::u16string GetOldPassword() const { return Text(old_); }
    std::u16string GetNewPassword() const { return Text(new_); }

protected:
    bool Validate() override;

private:
    QLineEdit* old_;
    QLineEdit* new_;
    QLineEdit* repeat_;
};

}  // namespace km
