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
    if (SetOrChangeBudgetPassword(*project_, DialogParent()))
        SetModifiedFlag(true);
}

void KestrelmondeDoc::OnRemovePassword() {
    if (!project_->HasPassword())
        return;
    if (RemoveBudgetPassword(*project_, DialogParent()))
        SetModifiedFlag(true);
}

}  // namespace km
