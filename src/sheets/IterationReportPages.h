#pragma once
// The three read-only report tabs of an iteration: story readiness, the
// summary and the workload, each a page around its grid.

#include "sheets/BasePage.h"

namespace km {

class Iteration;
class ReadinessGrid;
class SummaryGrid;
class WorkloadGrid;

// What the three share: the grid filling the page and its export under a
// fixed sheet name.
class ReportPage : public BasePage {
    Q_OBJECT
public:
    bool CanExport() const override { return true; }
    void Export(Exporter& writer) override;

protected:
    ReportPage(const char* context, const char* title, const char16_t* sheetName, QWidget* grid);
    void OnInitDialog() override;

private:
    std::u16string sheetName_;
    QWidget* grid_;
};

class IterationReadinessPage : public ReportPage {
    Q_OBJECT
public:
    IterationReadinessPage(Iteration* iteration, KestrelmondeDoc* document);
    void RefreshData() override;
    void LoadControls() override;
    ReadinessGrid* Grid() const { return grid_; }

private:
    IterationReadinessPage(ReadinessGrid* grid);
    ReadinessGrid* grid_;
};

class IterationSummaryPage : public ReportPage {
    Q_OBJECT
public:
    explicit IterationSummaryPage(Iteration* iteration);
    void RefreshData() override;
    void LoadControls() override;
    SummaryGrid* Grid() const { return grid_; }

private:
    explicit IterationSummaryPage(SummaryGrid* grid);
    SummaryGrid* grid_;
};

class IterationWorkloadPage : public ReportPage {
    Q_OBJECT
public:
    explicit IterationWorkloadPage(Iteration* iteration);
    void LoadControls() override;
    WorkloadGrid* Grid() const { return grid_; }

private:
    explicit IterationWorkloadPage(WorkloadGrid* grid);
    WorkloadGrid* grid_;
};

}  // namespace km
