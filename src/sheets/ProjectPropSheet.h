#pragma once
// The sheet of the project (the tree's root): General, Resources && Budget
// behind the budget password, Server Project Users and Scope Chart. It
// opens on the tab last used in a project sheet, the budget tab only while
// the password given in this run is still valid.

#include "sheets/BaseSheet.h"

namespace km {

class Project;
class ProjectBudgetPage;
class ProjectGeneralPage;
class ProjectScopePage;
class ProjectServerUserPage;

class ProjectPropSheet : public BaseSheet {
    Q_OBJECT
public:
    enum Tab { General = 0, Budget, ServerUsers, ScopeChart, TabCount };

    ProjectPropSheet(KestrelmondeDoc& document, Project& project, QWidget* parent = nullptr);

    Project& GetProject() const { return project_; }
    ProjectGeneralPage* GeneralPage() const { return general_; }
    ProjectBudgetPage* BudgetPage() const { return budget_; }
    ProjectServerUserPage* UsersPage() const { return users_; }
    ProjectScopePage* ScopePage() const { return scope_; }

protected:
    void OnPageChanged(int index) override;
    bool CanEnterPage(int index) override;

private:
    int StartTab();

    Project& project_;
    ProjectGeneralPage* general_;
    ProjectBudgetPage* budget_;
    ProjectServerUserPage* users_;
    ProjectScopePage* scope_;
};

}  // namespace km
