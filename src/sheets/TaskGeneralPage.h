#pragma once
// The task's General page: name, description, work type, change request
// with its date, estimate and assignees, and the task's grid of daily
// figures. Its apply records the task's undo step, or the addition of a
// task that the tree just added.

#include <memory>

#include "grid/TaskPageControls.h"
#include "sheets/BasePage.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace km {

class DocumentGridSettings;
class Task;
class TaskGrid;

class TaskGeneralPage : public BasePage, public TaskPageControls {
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 256;
    static constexpr float kMaxEstimate = 1000.0f;

    TaskGeneralPage(KestrelmondeDoc* document, Task& task);
    ~TaskGeneralPage() override;

    bool Validate(std::u16string& message, QWidget*& control, bool& isEdit) const override;
    bool IsModified() const override;
    void LoadControls() override;
    void SaveControls() override;
    bool IsNewObject() const override;
    void UpdatePageControls() override;
    bool OnApply() override;

    // TaskPageControls: what the task row checks while the page is unapplied.
    std::u16string GetEstimateText() const override;
    bool IsChangeRequestChecked() const override;
    SystemTime GetChangeDate() const override;

    // The controls, for tests and the sheet.
    QLineEdit* NumberEdit() const { return number_; }
    QLineEdit* NameEdit() const { return name_; }
    QCheckBox* ChangeRequestBox() const { return change_; }
    QDateEdit* ChangeDatePicker() const { return date_; }
    QComboBox* WorkTypeList() const { return workType_; }
    QLineEdit* EstimateEdit() const { return estimate_; }
    QLineEdit* CurrentEstimateEdit() const { return current_; }
    QComboBox* AssigneeList(int slot) const { return slot == 0 ? assigned1_ : assigned2_; }
    QPlainTextEdit* DescriptionEdit() const { return description_; }
    TaskGrid* Grid() const { return grid_; }

protected:
    void OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;

private:
    void BuildControls();
    void FillAssigneeList(QComboBox& list, int slot);
    void ShowCurrentEstimate();
    bool IsXP() const;

    Task& task_;
    std::unique_ptr<DocumentGridSettings> settings_;
    QLineEdit* number_ = nullptr;
    QLineEdit* name_ = nullptr;
    QCheckBox* change_ = nullptr;
    QDateEdit* date_ = nullptr;
    QComboBox* workType_ = nullptr;
    QLabel* estimateLabel_ = nullptr;
    QLineEdit* estimate_ = nullptr;
    QLabel* currentLabel_ = nullptr;
    QLineEdit* current_ = nullptr;
    QComboBox* assigned1_ = nullptr;
    QComboBox* assigned2_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    TaskGrid* grid_ = nullptr;
};

}  // namespace km
