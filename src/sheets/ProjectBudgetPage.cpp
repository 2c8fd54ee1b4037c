/*
 * Shows the project's budget grid, read-only, filling the page. A callback from the grid asks the
 * document to select an iteration's node. Export writes the grid under a fixed sheet name with an
 * empty subtitle.
 */
#include "sheets/ProjectBudgetPage.h"

#include "core/Translator.h"
#include "export/dialog/ExcelExportDlg.h"
#include "grid/ProjectBudgetGrid.h"
#include "model/Iteration.h"
#include "sheets/DocumentGridContext.h"

#include <QVBoxLayout>

namespace km {

ProjectBudgetPage::ProjectBudgetPage(Project* project, KestrelmondeDoc* document)
    : BasePage(QString::fromStdU16String(Translator::Translate("ProjectResources", "Resources && Budget")),
               nullptr),
      grid_(new ProjectBudgetGrid(project,
                                  [context = DocumentGridContext(*document)](Iteration* iteration) mutable {
                                      if (iteration)
                                          context.RequestNodeSelection(*iteration);
                                  })) {
    grid_->setParent(this);
    grid_->setObjectName(QStringLiteral("grid1023"));
    // The grid stays hidden until OnInitDialog lays it out.
    grid_->hide();
}

void ProjectBudgetPage::OnInitDialog() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
    grid_->show();
    BasePage::OnInitDialog();
}

void ProjectBudgetPage::RefreshData() {
    // RefreshData rebuilds the rows, while LoadControls only fills them.
    grid_->Rebuild();
}

void ProjectBudgetPage::LoadControls() {
    grid_->LoadValues();
}

void ProjectBudgetPage::Export(Exporter& writer) {
    const std::u16string subtitle;
    ExcelExportDlg dialog(&subtitle, writer, grid_, u"Resources & Budget");
    if (dialog.ChooseTargetFile())
        dialog.DoModal();
}

}  // namespace km
