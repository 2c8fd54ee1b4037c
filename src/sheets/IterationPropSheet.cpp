/*
 * Builds the sheet of one iteration, adds its nine pages in the order of the Tab enum and picks
 * the tab it opens on. Each page change stores the tab index in the owning project, and StartTab
 * reads it back for the next sheet. CanEnterPage keeps the Resources tab closed until the
 * project's budget password is known, and reloads that page once it is unlocked.
 */
#include "sheets/IterationPropSheet.h"

#include "model/Project.h"
#include "sheets/IterationChartPages.h"
#include "sheets/IterationGeneralPage.h"
#include "sheets/IterationReportPages.h"
#include "sheets/IterationResourcesPage.h"
#include "sheets/IterationStoryPage.h"
#include "shell/dialogs/BudgetPassword.h"

namespace km {

IterationPropSheet::IterationPropSheet(Iteration& iteration, KestrelmondeDoc& document, QWidget* parent)
    : BaseSheet(&document, parent),
      iteration_(iteration),
      general_(new IterationGeneralPage(&iteration, &document)),
      stories_(new IterationStoryPage(&iteration, &document)),
      resources_(new IterationResourcesPage(iteration.resources.get(), document)),
      readiness_(new IterationReadinessPage(&iteration, &document)),
      summary_(new IterationSummaryPage(&iteration)),
      workload_(new IterationWorkloadPage(&iteration)) {
    FollowChangesOf(iteration);
    // The chart pages need no member: nothing here refers to them after they are added and
    // refreshed.
    auto* track = new IterationTrackPage(&iteration);
    auto* scope = new IterationScopePage(&iteration);
    auto* scope3 = new IterationScope3Page(&iteration);
    // The order must match Tab, general_ at 0 through workload_ at 8, because StartTab,
    // OnPageChanged and CanEnterPage all deal in these indices (Resources is 5).
    for (BasePage* page : std::initializer_list<BasePage*>{general_, stories_, track, scope, scope3,
                                                           resources_, readiness_, summary_, workload_})
        AddPage(page);
    // Every page but General gets its data built before the sheet is created.
    for (BasePage* page : std::initializer_list<BasePage*>{stories_, summary_, track, scope, scope3,
                                                           resources_, readiness_, workload_})
        page->RefreshData();
    Create(StartTab());
    // An iteration with an empty name, such as a new one, marks General as changed from the start.
    if (iteration.GetName().empty())
        general_->SetForcedModified();
}

int IterationPropSheet::StartTab() {
    Project* project = iteration_.owner;
    // A new iteration, or one without a project, always opens on General.
    if (!project || iteration_.isNew)
        return General;
    // The stored tab comes from a file: anything outside the tabs means General.
    const int tab = project->iterationLastActiveIndex;
    if (tab <= General || tab >= TabCount)
        return General;
    // Example: the stored index is 5 (Resources) and the project's stored password does not pass
    // its check, so the sheet opens on General rather than on a locked tab.
    if (tab == Resources && project->HasPassword() && !project->CheckPassword(project->password))
        return General;
    return tab;
}

void IterationPropSheet::OnPageChanged(int index) {
    // The index is remembered per project, for the next iteration sheet it opens.
    if (iteration_.owner)
        iteration_.owner->iterationLastActiveIndex = index;
}

bool IterationPropSheet::CanEnterPage(int index) {
    Project* project = iteration_.owner;
    if (index != Resources || !project || !project->HasPassword())
        return true;
    const bool given = project->CheckPassword(project->password);
    // When the password is not yet given, UnlockBudget decides, and a false result refuses the
    // tab.
    if (!given && !UnlockBudget(*project, this))
        return false;
    // The rates are deciphered now; a page built before shows them anew.
    if (!given && resources_->HasWindow())
        resources_->LoadControls();
    return true;
}

}  // namespace km
