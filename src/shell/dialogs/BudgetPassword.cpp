/*
 * Runs the budget password dialogs against the project's own checks. Unlocking first tries the
 * password the project already remembers, so the dialog appears only when that check fails.
 * Setting, changing and removing each go through their matching dialog. Setting or changing ends
 * in ApplyBudgetPassword, which rewrites the hash, the remembered text and every resource's rate,
 * then empties the undo history.
 */
#include "shell/dialogs/BudgetPassword.h"

#include "core/Translator.h"
#include "model/Project.h"
#include "platform/UserPrompt.h"
#include "shell/dialogs/ChangePasswordDlg.h"
#include "shell/dialogs/PasswordDlg.h"
#include "shell/dialogs/SetPasswordDlg.h"

namespace km {
namespace {

void ShowWrongPassword() {
    ShowMessage(Translator::Translate("MessageBox", "Wrong password"), PromptButtons::Ok, PromptIcon::None);
}

}  // namespace

bool UnlockBudget(Project& project, QWidget* parent) {
    if (project.CheckPassword(project.password))
        return true;
    PasswordDlg dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (project.CheckPassword(dialog.GetPassword()))
        return true;
    ShowWrongPassword();
    return false;
}

void ApplyBudgetPassword(Project& project, const std::u16string& password) {
    project.passwordHash = Project::PasswordHash(password);
    project.password = password;
    // Every resource of every iteration is enciphered again, so afterwards all rates use the new
    // password as their key.
    for (auto& iteration : project.iterations) {
        for (auto& resource : iteration->resources->resources)
            resource->EncryptRate(password);
    }
    // Earlier steps hold the rates under the old key or none.
    project.undoHistory->ClearUndo();
    project.undoHistory->ClearRedo();
}

bool SetOrChangeBudgetPassword(Project& project, QWidget* parent) {
    if (!project.HasPassword()) {
        SetPasswordDlg dialog(parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        ApplyBudgetPassword(project, dialog.GetPassword());
        return true;
    }
    // One dialog for every try, so the texts typed before stay in it.
    ChangePasswordDlg dialog(parent);
    // Each OK first passes the dialog's own Validate. Only an accepted dialog reaches the
    // old-password check, and a wrong old password shows the message and reopens the same dialog.
    while (dialog.exec() == QDialog::Accepted) {
        if (project.CheckPassword(dialog.GetOldPassword())) {
            ApplyBudgetPassword(project, dialog.GetNewPassword());
            return true;
        }
        ShowWrongPassword();
    }
    return false;
}

bool RemoveBudgetPassword(Project& project, QWidget* parent) {
    PasswordDlg dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (!project.CheckPassword(dialog.GetPassword())) {
        ShowWrongPassword();
        return false;
    }
    project.RemovePassword();
    ShowMessage(
        Translator::Translate("MessageBox", "Password protection from budget information was removed!"),
        PromptButtons::Ok, PromptIcon::Information);
    return true;
}

}  // namespace km
