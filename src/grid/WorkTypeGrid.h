#pragma once
// The editor of a project's work types: one row per type with its name,
// edited in place, and whether tasks may be assigned to it. The three
// predefined types are read-only. A type stays checked while a task uses
// it, and is not deleted while a task or a resource uses it.

#include "grid/control/CGridCtrl.h"

#include <string>

namespace km {

class Project;
class WorkTypeList;

class WorkTypeGrid : public CGridCtrl {
public:
    static constexpr const char* kNewTypeName = "-NEW TYPE-";

    WorkTypeGrid(Project* project, QWidget* parent = nullptr,
                 std::shared_ptr<const TextMeasurer> measurer = nullptr);
    ~WorkTypeGrid() override;

    void Setup();
    void LoadValues();
    void SaveValues();
    bool IsModified() const;
    bool Validate(std::u16string* message) const;
    void AddNewTypeRow();
    // False (after its message) when the focus row's type may not go.
    bool DeleteSelectedType();

    // The work type id that row `row` stands for (-2 for none).
    int32_t RowId(int row) const;
    bool RowChecked(int row) const;
    void SetRowChecked(int row, bool checked);

protected:
    // The columns fill the grid's width whatever size the page gives it.
    void resizeEvent(QResizeEvent* event) override;

private:
    WorkTypeList& Types() const;
    void ColourRow(int row);
    void MakeCheckCell(int row, bool checked);

    Project* project_;
};

}  // namespace km
