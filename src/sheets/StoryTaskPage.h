#pragma once
// The Tasks tab of a story: its time-reporting grid, where the team
// reports each task's day, and the export of that grid.

#include "sheets/BasePage.h"
#include "sheets/DocumentGridContext.h"

namespace km {

class StoryGrid;
class Story;

class StoryTaskPage : public BasePage {
    Q_OBJECT
public:
    StoryTaskPage(Story& story, KestrelmondeDoc& document);
    ~StoryTaskPage() override;

    bool Validate(std::u16string& message, QWidget*& control, bool& isEdit) const override;
    bool IsModified() const override;
    void LoadControls() override;
    void SaveControls() override;
    void RefreshData() override;
    bool CanExport() const override { return true; }
    void Export(Exporter& writer) override;

    StoryGrid* Grid() const { return grid_; }

protected:
    void OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;

private:
    Story& story_;
    KestrelmondeDoc& document_;
    DocumentGridContext context_;
    StoryGrid* grid_ = nullptr;
};

}  // namespace km
