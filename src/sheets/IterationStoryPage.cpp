/*
 * Hosts the iteration grid on the Stories tab. The page owns a DocumentGridContext built from the
 * document and passes its address to the grid. Saving writes the grid to the model and reads it
 * straight back. An export adds a subtitle from the document's filters when the iteration has a
 * project.
 */
#include "sheets/IterationStoryPage.h"

#include "core/Translator.h"
#include "export/dialog/ExcelExportDlg.h"
#include "grid/IterationGrid.h"
#include "model/Project.h"
#include "sheets/DataExchange.h"
#include "sheets/ExportSubtitles.h"
#include "shell/document/KestrelmondeDoc.h"

#include <QVBoxLayout>

namespace km {

IterationStoryPage::IterationStoryPage(Iteration* iteration, KestrelmondeDoc* document)
    : BasePage(QString::fromStdU16String(Translator::Translate("IterationGeneral", "Stories")), nullptr),
      document_(document),
      iteration_(iteration),
      context_(*document),
      grid_(new IterationGrid(&context_, iteration, this)) {
    grid_->hide();
}

void IterationStoryPage::OnInitDialog() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
    grid_->show();
    BasePage::OnInitDialog();
}

bool IterationStoryPage::Validate(std::u16string& message, QWidget*& control, bool& isEdit) const {
    // Unlike the other pages, message, control and isEdit are not cleared first; control is set
    // only on failure.
    unsigned controlId = 0;
    if (grid_->Validate(message, controlId, isEdit))
        return true;
    control = grid_;
    return false;
}

bool IterationStoryPage::IsModified() const {
    return grid_->IsModified();
}

void IterationStoryPage::DoDataExchange(DataExchange& dx) {
    // The failing cell is shown before the message about it.
    if (dx.Saving()) {
        std::u16string message;
        QWidget* control = nullptr;
        bool isEdit = false;
        if (!Validate(message, control, isEdit))
            grid_->FocusErrorCell();
    }
    BasePage::DoDataExchange(dx);
}

void IterationStoryPage::RefreshData() {
    grid_->Rebuild();
}

void IterationStoryPage::LoadControls() {
    grid_->LoadValues();
    // Only a grid with both rows and columns is scrolled to its last column.
    if (grid_->GetRowCount() > 0 && grid_->GetColumnCount() > 0)
        grid_->ScrollToLastColumn();
}

void IterationStoryPage::SaveControls() {
    grid_->SaveValues();
    // Reloading right after saving shows the values as the model stored them.
    grid_->LoadValues();
}

void IterationStoryPage::Export(Exporter& writer) {
    std::u16string subtitle;
    // Without a document, an iteration or a project, the subtitle stays empty.
    if (document_ && iteration_ && iteration_->owner)
        subtitle = FilterSubtitle(*document_, *iteration_->owner->workTypes);
    ExcelExportDlg dialog(&subtitle, writer, grid_, Translator::Translate("Common", "Stories"));
    if (dialog.ChooseTargetFile())
        dialog.DoModal();
}

}  // namespace km
