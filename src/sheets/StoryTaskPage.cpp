/*
 * Hosts a story's task grid as a sheet page. The grid is created only in OnInitDialog, so every
 * other method does nothing, or reports valid and unchanged, while grid_ is still null. Loading,
 * checking, saving and the modified test are passed to the grid, and export hands the grid to an
 * Excel export dialog with a subtitle built from the project's work types.
 */
#include "sheets/StoryTaskPage.h"

#include "core/Translator.h"
#include "export/dialog/ExcelExportDlg.h"
#include "grid/DoneSumRow.h"
#include "grid/StoryGrid.h"
#include "model/Project.h"
#include "model/Story.h"
#include "sheets/DataExchange.h"
#include "sheets/ExportSubtitles.h"
#include "shell/document/KestrelmondeDoc.h"

namespace km {

StoryTaskPage::StoryTaskPage(Story& story, KestrelmondeDoc& document)
    : BasePage(QString::fromStdU16String(Translator::Translate("StoryGrid", "Tasks")), nullptr),
      story_(story),
      document_(document),
      context_(document) {}

StoryTaskPage::~StoryTaskPage() = default;

void StoryTaskPage::OnInitDialog() {
    grid_ = new StoryGrid(&context_, &story_, this);
    SetGridControl(grid_);
    grid_->Rebuild();
    BasePage::OnInitDialog();
}

void StoryTaskPage::RefreshData() {
    if (grid_)
        grid_->Rebuild();
}

void StoryTaskPage::LoadControls() {
    if (!grid_)
        return;
    grid_->LoadValues();
    // The grid scrolls to its last column only when it has both rows and columns.
    if (grid_->GetRowCount() > 0 && grid_->GetColumnCount() > 0)
        grid_->ScrollToLastColumn();
}

bool StoryTaskPage::IsModified() const {
    return grid_ && grid_->IsModified();
}

bool StoryTaskPage::Validate(std::u16string& message, QWidget*& control, bool& isEdit) const {
    if (!grid_)
        return true;
    unsigned controlId = 0;
    // The grid's control id is not used; on failure the whole grid becomes the control to focus.
    if (grid_->Validate(message, controlId, isEdit))
        return true;
    control = grid_;
    return false;
}

void StoryTaskPage::DoDataExchange(DataExchange& dx) {
    // The failing day cell is focused before the message is shown.
    if (dx.Saving() && grid_ && !IsDataValid())
        grid_->FocusErrorCell();
    BasePage::DoDataExchange(dx);
}

void StoryTaskPage::SaveControls() {
    if (grid_)
        grid_->SaveValues();
}

void StoryTaskPage::Export(Exporter& writer) {
    if (!grid_)
        return;
    const std::u16string subtitle = FilterSubtitle(document_, *document_.GetProject().workTypes);
    ExcelExportDlg dialog(&subtitle, writer, grid_, Translator::Translate("Common", "Tasks"));
    // The dialog opens only after a target file is chosen; cancelling that choice exports nothing.
    if (dialog.ChooseTargetFile())
        dialog.DoModal();
}

}  // namespace km
