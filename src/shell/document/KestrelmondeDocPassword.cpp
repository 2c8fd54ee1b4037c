/*
 * Sets or removes the project's budget password through dialogs parented to the host's frame, or
 * the active window when there is none; ChangeWithoutStep records no undo step and marks the
 * document only when the dialog reports a change.
 */
#include "model/Project.h"
#include "shell/dialogs/BudgetPassword.h"
#include "shell/document/DocumentHost.h"
#include "shell/document/KestrelmondeDoc.h"

#include <QApplication>

namespace km {
namespace {

QWidget* DialogParent() {
    DocumentHost* host = DocumentHost::Instance();
    QWidget* frame = host ? host->DialogParent() : nullptr;
    return frame ? frame : QApplication::activeWindow();
}

}  // namespace

void KestrelmondeDoc::OnSetPassword() {
    ChangeWithoutStep(*project_, "Set Password",
                      [this] { return SetOrChangeBudgetPassword(*project_, DialogParent()); });
}

void KestrelmondeDoc::OnRemovePassword() {
    // Without a password there is nothing to remove, so no dialog opens.
    if (!project_->HasPassword())
        return;
    ChangeWithoutStep(*project_, "Remove Password",
                      [this] { return RemoveBudgetPassword(*project_, DialogParent()); });
}

}  // namespace km
