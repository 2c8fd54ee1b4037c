#pragma once
// The General tab of a story: its ID, name, priority and rich-text
// description, its status table, and the coding and testing assignees of
// all its tasks at once. Its apply records the undo step of the story
// whichever tab is active.

#include "sheets/BasePage.h"
#include "sheets/DescriptionTextEdit.h"

#include <array>
#include <string>

class QComboBox;
class QLineEdit;

namespace km {

class StatusGrid;
class Story;

class StoryGeneralPage : public BasePage {
    Q_OBJECT
public:
    // Stands in an assignee list for "the tasks do not share one".
    static const std::u16string kDifferent;
    static constexpr int kMaxTextLength = 256;

    StoryGeneralPage(KestrelmondeDoc& document, Story& story);
    ~StoryGeneralPage() override;

    bool Validate(std::u16string& message, QWidget*& control, bool& isEdit) const override;
    bool IsModified() const override;
    void LoadControls() override;
    void SaveControls() override;
    bool IsNewObject() const override;
    bool OnApply() override;
    void UpdatePageControls() override;

    // A story whose name is still empty opens as changed.
    void FlagChanged() { flaggedChanged_ = true; }

    QLineEdit* IdEdit() const { return idEdit_; }
    QLineEdit* NameEdit() const { return nameEdit_; }
    QLineEdit* PriorityEdit() const { return priorityEdit_; }
    QTextEdit* DescriptionEdit() const { return description_; }
    // Coding slot 1, coding slot 2, testing slot 1, testing slot 2.
    QComboBox* AssigneeList(int index) const { return assignees_[static_cast<size_t>(index)]; }
    StatusGrid* Status() const { return status_; }

protected:
    void OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static int32_t WorkTypeOf(int list) { return list < 2 ? 1 : 2; }
    static int SlotOf(int list) { return list % 2; }
    void FillAssigneeList(int list);
    // The common assignee of the list's slot and work type, or kDifferent.
    std::u16string CommonAssignee(int list) const;
    bool HasTaskOfWorkType(int32_t workType) const;
    void SaveDescription();

    KestrelmondeDoc& document_;
    Story& story_;
    std::u16string idText_;
    std::u16string nameText_;
    int priority_ = 1;
    QLineEdit* idEdit_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* priorityEdit_ = nullptr;
    DescriptionTextEdit* description_ = nullptr;
    std::array<QComboBox*, 4> assignees_{};
    StatusGrid* status_ = nullptr;
    bool descriptionChanged_ = false;
    bool flaggedChanged_ = false;
    bool loading_ = false;
};

}  // namespace km
