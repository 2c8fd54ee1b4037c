/*
 * Builds the project's property sheet from its four pages and decides which tab it opens on and
 * whether the budget tab may be entered. Each page change writes the stored last-active index, and
 * the next opening reads it back. The budget tab is gated by the project's password both when the
 * sheet opens and each time the user tries to enter it.
 */
#include "sheets/ProjectPropSheet.h"

#include "model/Project.h"
#include "sheets/ProjectBudgetPage.h"
#include "sheets/ProjectGeneralPage.h"
#include "sheets/ProjectScopePage.h"
#include "sheets/ProjectServerUserPage.h"
#include "shell/dialogs/BudgetPassword.h"

namespace km {

ProjectPropSheet::ProjectPropSheet(KestrelmondeDoc& document, Project& project, QWidget* parent)
    : BaseSheet(&document, parent),
      project_(project),
      general_(new ProjectGeneralPage(&project, &document)),
      budget_(new ProjectBudgetPage(&project, &document)),
      users_(new ProjectServerUserPage(&document, &project)),
      scope_(new ProjectScopePage(&project)) {
    FollowChangesOf(project);
    for (BasePage* page : std::initializer_list<BasePage*>{general_, budget_, users_, scope_})
        AddPage(page);
    budget_->RefreshData();
    Create(StartTab());
}

int ProjectPropSheet::StartTab() {
    if (project_.isNew)
        return General;
    // The stored tab comes from a file: anything outside the tabs means General.
    const int tab = project_.projectLastActiveIndex;
    // The stored index is checked against the enum's range, so a stored 7 gives General; a stored
    // 0 is General anyway.
    if (tab <= General || tab >= TabCount)
        return General;
    // A protected budget tab opens directly only while the password held in the project still
    // checks; otherwise the sheet starts on General instead of asking before it is shown.
    if (tab == Budget && project_.HasPassword() && !project_.CheckPassword(project_.password))
        return General;
    return tab;
}

void ProjectPropSheet::OnPageChanged(int index) {
    project_.projectLastActiveIndex = index;
}

bool ProjectPropSheet::CanEnterPage(int index) {
    if (index != Budget || !project_.HasPassword())
        return true;
    // When no valid password is held, UnlockBudget asks for it, and a refusal keeps the sheet on
    // its current tab.
    const bool given = project_.CheckPassword(project_.password);
    if (!given && !UnlockBudget(project_, this))
        return false;
    // The rates are deciphered now; a page built before shows them anew.
    if (!given && budget_->HasWindow())
        budget_->LoadControls();
    return true;
}

}  // namespace km
