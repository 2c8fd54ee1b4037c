#pragma once
// The project's Resources && Budget tab: the budget of every iteration
// with the totals, read-only, behind the project's budget password.

#include "sheets/BasePage.h"

namespace km {

class Project;
class ProjectBudgetGrid;

class ProjectBudgetPage : public BasePage {
    Q_OBJECT
public:
    ProjectBudgetPage(Project* project, KestrelmondeDoc* document);

    void RefreshData() override;
    void LoadControls() override;
    bool CanExport() const override { return true; }
    void Export(Exporter& writer) override;

    ProjectBudgetGrid* Grid() const { return grid_; }

protected:
    void OnInitDialog() override;

private:
    ProjectBudgetGrid* grid_;
};

}  // namespace km
