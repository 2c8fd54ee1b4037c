#pragma once
// The General tab of the project: its name, its agile type (fixed once
// chosen), its estimation units, the status table and the work types.
// Every apply of the project sheet passes through it: it records one undo
// step of the whole project, renames the tree's root and refreshes the
// work-type filters. The work types' Add and Delete apply at once.

#include "sheets/BasePage.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace km {

class Project;
class StatusGrid;
class WorkTypeGrid;

class ProjectGeneralPage : public BasePage {
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 30;
    static constexpr int kNameEditLimit = 255;

    ProjectGeneralPage(Project* project, KestrelmondeDoc* document);

    bool Validate(std::u16string& message, QWidget*& control, bool& isEdit) const override;
    bool IsModified() const override;
    void LoadControls() override;
    void SaveControls() override;
    bool OnApply() override;
    bool OnUpdateUndo(QPushButton& undo) override;
    void UpdatePageControls() override;

    // The apply of the page; the work-type buttons force it.
    virtual void ApplyGeneral(bool force);
    void OnAddWorkType();
    void OnDeleteWorkType();
    bool CanAddWorkType() const;
    bool CanDeleteWorkType() const;

    QLineEdit* NameEdit() const { return name_; }
    QComboBox* TypeList() const { return type_; }
    QComboBox* UnitsList() const { return units_; }
    StatusGrid* Status() const { return status_; }
    WorkTypeGrid* WorkTypes() const { return workTypes_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* DeleteButton() const { return delete_; }

protected:
    void OnInitDialog() override;

private:
    Project* project_;
    StatusGrid* status_;
    WorkTypeGrid* workTypes_;
    QLineEdit* name_ = nullptr;
    QComboBox* type_ = nullptr;
    QComboBox* units_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
};

}  // namespace km
