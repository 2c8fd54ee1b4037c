#pragma once
// The project's budget per iteration: budget dates, days, man-days and
// money of every iteration with the totals, read-only and sortable by any
// column. A click on an iteration's name asks the owner to show it.

#include "grid/ProjectBudgetRows.h"
#include "grid/control/CGridCtrl.h"

#include <functional>
#include <memory>
#include <vector>

namespace km {

class Iteration;
class Project;

class ProjectBudgetGrid : public CGridCtrl {
public:
    static constexpr int kColumns = 6;
    static constexpr int kFirstIterationRow = 2;

    // Called with the iteration whose name was clicked; the owner selects
    // it in the tree later, after the click has been handled.
    using IterationLinkHandler = std::function<void(Iteration*)>;

    ProjectBudgetGrid(Project* project, IterationLinkHandler onIterationLink, QWidget* parent = nullptr,
                      std::shared_ptr<const TextMeasurer> measurer = nullptr);
    ~ProjectBudgetGrid() override;

    void Rebuild();
    // Every row's values again, then the sizes.
    void LoadValues();
    Iteration* FindIterationAtRow(int row) const;
    void OnFixedColumnClick(CCellID& cell) override;
    static int CompareCells(const CGridCellBase* a, const CGridCellBase* b, intptr_t sortData);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Project* project_;
    IterationLinkHandler onIterationLink_;
    std::vector<std::shared_ptr<ProjectBudgetRow>> rows_;
    ProjectBudgetTotalRow total_;
};

}  // namespace km
