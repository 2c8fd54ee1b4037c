#pragma once
// The Stories tab of an iteration: the day-by-day progress of every story
// and task in the iteration grid, under its document's ribbon filters.

#include "sheets/BasePage.h"
#include "sheets/DocumentGridContext.h"

namespace km {

class Iteration;
class IterationGrid;

class IterationStoryPage : public BasePage {
    Q_OBJECT
public:
    IterationStoryPage(Iteration* iteration, KestrelmondeDoc* document);

    bool Validate(std::u16string& message, QWidget*& control, bool& isEdit) const override;
    bool IsModified() const override;
    void LoadControls() override;
    void SaveControls() override;
    void RefreshData() override;
    bool CanExport() const override { return true; }
    void Export(Exporter& writer) override;

    IterationGrid* Grid() const { return grid_; }

protected:
    void OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;

private:
    KestrelmondeDoc* document_;
    Iteration* iteration_;
    DocumentGridContext context_;
    IterationGrid* grid_;
};

}  // namespace km
