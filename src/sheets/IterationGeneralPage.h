#pragma once
// The General tab of an iteration: its name, its calendar (work dates,
// dates without work, budget dates outside the sprint) and its last
// reported date, with the status table. Every apply of the iteration sheet
// passes through it: it asks about removed work and a moved reported date,
// records the undo step and renames the tree node.

#include "core/Dates.h"
#include "sheets/BasePage.h"

class QDateEdit;
class QLineEdit;
class QPushButton;

namespace km {

class Iteration;
class StatusGrid;
class WeekendListBox;

class IterationGeneralPage : public BasePage {
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 40;
    static constexpr int64_t kYear = 31536000;

    IterationGeneralPage(Iteration* iteration, KestrelmondeDoc* document);

    bool Validate(std::u16string& message, QWidget*& control, bool& isEdit) const override;
    bool IsModified() const override;
    bool IsNewObject() const override;
    void LoadControls() override;
    void SaveControls() override;
    bool OnApply() override;
    void UpdatePageControls() override;

    // The page counts as changed until the next apply or load.
    void SetForcedModified() { forcedModified_ = true; }

    void OnMoveSelected(bool toNoWork);
    void OnMoveAll(bool toNoWork);
    void OnAddBudgetDate();
    void OnDeleteBudgetDate();
    void OnSelectNextReportedDate();
    // A start or end date was changed by the user.
    void OnScheduleChanged();

    QLineEdit* NameEdit() const { return name_; }
    QDateEdit* StartPicker() const { return start_; }
    QDateEdit* EndPicker() const { return end_; }
    QDateEdit* TrackPicker() const { return track_; }
    WeekendListBox* WorkList() const { return work_; }
    WeekendListBox* NoWorkList() const { return noWork_; }
    WeekendListBox* BudgetList() const { return notTracked_; }
    StatusGrid* Status() const { return status_; }

protected:
    void OnInitDialog() override;

private:
    std::u16string Message(const char* xp, const char* scrum) const;
    void RebuildWorkDates();
    bool AskApplyQuestions() const;
    void SaveList(const WeekendListBox& box, std::vector<Date>& list);

    Iteration* iteration_;
    StatusGrid* status_;
    QLineEdit* name_ = nullptr;
    QDateEdit* start_ = nullptr;
    QDateEdit* end_ = nullptr;
    QDateEdit* track_ = nullptr;
    WeekendListBox* work_ = nullptr;
    WeekendListBox* noWork_ = nullptr;
    WeekendListBox* notTracked_ = nullptr;
    QPushButton* moveRight_ = nullptr;
    QPushButton* moveLeft_ = nullptr;
    QPushButton* allRight_ = nullptr;
    QPushButton* allLeft_ = nullptr;
    QPushButton* addDate_ = nullptr;
    QPushButton* deleteDate_ = nullptr;
    QPushButton* nextReported_ = nullptr;
    bool forcedModified_ = false;
};

}  // namespace km
