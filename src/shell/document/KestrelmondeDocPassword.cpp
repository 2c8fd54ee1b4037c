#include "model/Project.h"
#include "shell/dialogs/BudgetPassword.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/frame/MainFrame.h"

#include <QApplication>

namespace km {
namespace {

QWidget* DialogParent(MainFrame* frame) {
    return frame ? static_cast<QWidget*>(frame) : QApplication::activeWindow();
}

}  // namespace

void KestrelmondeDoc::OnSetPassword() {
    if (SetOrChangeBudgetPassword(*project_, DialogParent(mainFrame_)))
        SetModifiedFlag(true);
}

void KestrelmondeDoc::OnRemovePassword() {
    if (!project_->HasPassword())
        return;
    if (RemoveBudgetPassword(*project_, DialogParent(mainFrame_)))
        SetModifiedFlag(true);
}

}  // namespace km
