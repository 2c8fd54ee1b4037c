/*
 * Builds the set-password dialog's two fields and checks them on OK. The first field must pass the
 * base's maximum and minimum length checks and the repeat field its maximum. The two texts must
 * then match exactly.
 */
#include "shell/dialogs/SetPasswordDlg.h"

#include "core/Translator.h"

#include <QLineEdit>

namespace km {

SetPasswordDlg::SetPasswordDlg(QWidget* parent)
    : PasswordDialogBase(parent, Translator::Translate("SetPasswordDialog", "Set Password")) {
    password_ = AddEdit(1120, Translator::Translate("SetPasswordDialog", "Type Password:"), 1029, kMaxLength);
    repeat_ = AddEdit(1121, Translator::Translate("SetPasswordDialog", "Repeat Password:"), 1024, kMaxLength);
    FinishLayout();
}

// Length faults are reported before the mismatch, and the checks stop at the first failure.
// QString comparison is exact, so texts that differ only in case are refused on the repeat field
// with Refuse's result.
bool SetPasswordDlg::Validate() {
    if (!CheckMaxLength(password_) || !CheckMinLength(password_) || !CheckMaxLength(repeat_))
        return false;
    if (password_->text() != repeat_->text())
        return Refuse(repeat_, Translator::Translate("MessageBox",
                                                     "Please provide the same string in both input fields"));
    return true;
}

}  // namespace km
