/*
 * Builds the change-password dialog from three hidden edits of the shared base and checks them on
 * OK; only the new-password edit is capped at 32 characters. Validate checks in this order: the
 * new password's length, its match with the repeat, then its difference from the old one. The
 * first failure shows its message and puts the focus on that edit.
 */
#include "shell/dialogs/ChangePasswordDlg.h"

#include "core/Translator.h"

#include <QLineEdit>

namespace km {

ChangePasswordDlg::ChangePasswordDlg(QWidget* parent)
    : PasswordDialogBase(parent, Translator::Translate("ChangePasswordDialog", "Change Password")) {
    old_ = AddEdit(1122, Translator::Translate("ChangePasswordDialog", "Old Password:"), 1030, 0);
    new_ = AddEdit(1123, Translator::Translate("ChangePasswordDialog", "New Password:"), 1029, kMaxLength);
    repeat_ = AddEdit(1121, Translator::Translate("ChangePasswordDialog", "Repeat Password:"), 1024, 0);
    FinishLayout();
}

bool ChangePasswordDlg::Validate() {
    if (!CheckMaxLength(new_) || !CheckMinLength(new_))
        return false;
    if (new_->text() != repeat_->text())
        return Refuse(repeat_, Translator::Translate("MessageBox",
                                                     "Please provide the same string in both input fields"));
    if (new_->text() == old_->text())
        return Refuse(
            new_, Translator::Translate("MessageBox", "New password should not be the same as the old one"));
    return true;
}

}  // namespace km
