#pragma once
// The Resources && Budget tab of an iteration: its resources with type,
// rate and man-days per day, and the budget they cost. Adding and deleting
// a resource change the model at once, each as its own change of the
// iteration through the document (one undo step, announced); edits in the
// grid wait for the sheet's Apply.

#include <functional>

#include "sheets/BasePage.h"

class QPushButton;

namespace km {

class Iteration;
class ResourceGrid;
class ResourceList;

class IterationResourcesPage : public BasePage {
    Q_OBJECT
public:
    static constexpr int kTabIndex = 5;

    IterationResourcesPage(ResourceList* resources, KestrelmondeDoc& document);

    bool Validate(std::u16string& message, QWidget*& control, bool& isEdit) const override;
    bool IsModified() const override;
    void LoadControls() override;
    void SaveControls() override;
    bool CanExport() const override { return true; }
    void Export(Exporter& writer) override;
    void UpdatePageControls() override;

    void OnAddResource();
    void OnDeleteResource();

    ResourceGrid* Grid() const { return grid_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* DeleteButton() const { return delete_; }

protected:
    void OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;

private:
    void ChangeList(Iteration& iteration, const std::function<void()>& change);

    ResourceList* resources_;
    KestrelmondeDoc& document_;
    ResourceGrid* grid_;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
};

}  // namespace km
