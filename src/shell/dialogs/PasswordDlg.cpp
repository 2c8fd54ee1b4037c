/*
 * A one-edit password prompt on the shared base, with no length cap and no Validate override, so
 * OK accepts any text.
 */
#include "shell/dialogs/PasswordDlg.h"

#include "core/Translator.h"

#include <QLineEdit>

namespace km {

PasswordDlg::PasswordDlg(QWidget* parent)
    : PasswordDialogBase(parent, Translator::Translate("PasswordDialog", "Password Check")) {
    password_ = AddEdit(1106, Translator::Translate("PasswordDialog", "Password:"), 1029, 0);
    FinishLayout();
}

}  // namespace km
