/*
 * Wraps each read-only report grid in a page. ReportPage lays the grid out to fill the page and
 * exports it under a fixed sheet name. Each subclass keeps the grid's own type and maps
 * RefreshData and LoadControls to that grid's rebuild and fill calls. Each public constructor
 * builds its grid and hands it to a private one, so the base and the subclass hold the same
 * widget.
 */
#include "sheets/IterationReportPages.h"

#include "core/Translator.h"
#include "export/dialog/ExcelExportDlg.h"
#include "grid/ReadinessGrid.h"
#include "grid/SummaryGrid.h"
#include "grid/WorkloadGrid.h"
#include "model/Story.h"
#include "sheets/DocumentGridContext.h"

#include <QVBoxLayout>

namespace km {

ReportPage::ReportPage(const char* context, const char* title, const char16_t* sheetName, QWidget* grid)
    : BasePage(QString::fromStdU16String(Translator::Translate(context, title)), nullptr),
      sheetName_(sheetName),
      grid_(grid) {
    // The grid is reparented to the page and stays hidden until OnInitDialog puts it in the
    // layout.
    grid_->setParent(this);
    grid_->hide();
}

void ReportPage::OnInitDialog() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
    grid_->show();
    BasePage::OnInitDialog();
}

void ReportPage::Export(Exporter& writer) {
    // The grid goes to the export dialog as a GridStore through dynamic_cast.
    ExcelExportDlg dialog(nullptr, writer, dynamic_cast<const GridStore*>(grid_), sheetName_);
    if (dialog.ChooseTargetFile())
        dialog.DoModal();
}

IterationReadinessPage::IterationReadinessPage(Iteration* iteration, KestrelmondeDoc* document)
    : IterationReadinessPage(
          new ReadinessGrid(iteration, [context = DocumentGridContext(*document)](Story* story) mutable {
              if (story)
                  context.RequestNodeSelection(*story);
          })) {}

IterationReadinessPage::IterationReadinessPage(ReadinessGrid* grid)
    : ReportPage("IterationStoryReadiness", "Story Readiness Report", u"Story Readiness Report", grid),
      grid_(grid) {}

void IterationReadinessPage::RefreshData() {
    // RefreshData rebuilds the rows, while LoadControls only fills them with values.
    grid_->Rebuild();
}

void IterationReadinessPage::LoadControls() {
    grid_->LoadValues();
}

IterationSummaryPage::IterationSummaryPage(Iteration* iteration)
    : IterationSummaryPage(new SummaryGrid(iteration)) {}

IterationSummaryPage::IterationSummaryPage(SummaryGrid* grid)
    : ReportPage("IterationSummaryReport", "Summary Report", u"Summary Report", grid), grid_(grid) {}

void IterationSummaryPage::RefreshData() {
    grid_->Setup();
}

void IterationSummaryPage::LoadControls() {
    grid_->Fill();
}

IterationWorkloadPage::IterationWorkloadPage(Iteration* iteration)
    : IterationWorkloadPage(new WorkloadGrid(iteration)) {}

IterationWorkloadPage::IterationWorkloadPage(WorkloadGrid* grid)
    : ReportPage("IterationWorkloadReport", "Workload Report", u"Workload Report", grid), grid_(grid) {}

// There is no RefreshData override here: the workload grid is only filled, on LoadControls.
void IterationWorkloadPage::LoadControls() {
    grid_->Fill();
}

}  // namespace km
