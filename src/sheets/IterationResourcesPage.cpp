/*
 * Shows and edits an iteration's resource list through a ResourceGrid with Add and Delete buttons.
 * Grid edits stay in the grid until SaveControls writes them. Add and Delete go straight through
 * ChangeList, which records the change in the document under this tab's index, rebuilds and
 * reloads the grid and schedules a sheet update. The buttons exist only after OnInitDialog, so
 * UpdatePageControls does nothing before it.
 */
#include "sheets/IterationResourcesPage.h"

#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "export/dialog/ExcelExportDlg.h"
#include "grid/ResourceGrid.h"
#include "model/Project.h"
#include "platform/UserPrompt.h"
#include "sheets/AddResourceDlg.h"
#include "sheets/BaseSheet.h"
#include "sheets/DataExchange.h"
#include "shell/document/KestrelmondeDoc.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace km {
namespace {

constexpr const char* kContext = "IterationResources";

QString Text(const char* text) {
    return QString::fromStdU16String(Translator::Translate(kContext, text));
}

}  // namespace

IterationResourcesPage::IterationResourcesPage(ResourceList* resources, KestrelmondeDoc& document)
    : BasePage(Text("Resources && Budget"), nullptr),
      resources_(resources),
      document_(document),
      grid_(new ResourceGrid(resources, this)) {
    // The grid stays hidden until OnInitDialog places it in the layout.
    grid_->hide();
}

void IterationResourcesPage::OnInitDialog() {
    add_ = new QPushButton(Text("Add Resource..."), this);
    delete_ = new QPushButton(Text("Delete Resource"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(delete_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    // The grid starts a band of two button heights below the top.
    layout->addSpacing(add_->sizeHint().height());
    layout->addWidget(grid_, 1);
    grid_->show();
    connect(add_, &QPushButton::clicked, this, &IterationResourcesPage::OnAddResource);
    connect(delete_, &QPushButton::clicked, this, &IterationResourcesPage::OnDeleteResource);
    // Focus moves in the grid change what Delete can act on.
    connect(grid_, &CGridCtrl::gridCommand, this, [this] { UpdatePageControls(); });
    // The rows are built once the page is laid out, before the base init runs.
    grid_->Rebuild();
    BasePage::OnInitDialog();
}

bool IterationResourcesPage::Validate(std::u16string& message, QWidget*& control, bool& isEdit) const {
    message.clear();
    control = nullptr;
    isEdit = false;
    // The grid reports a control id, which this page does not use; any failure points at the grid
    // as a whole.
    unsigned controlId = 0;
    if (grid_->Validate(message, controlId, isEdit))
        return true;
    control = grid_;
    return false;
}

bool IterationResourcesPage::IsModified() const {
    return grid_->IsModified();
}

void IterationResourcesPage::DoDataExchange(DataExchange& dx) {
    if (dx.Saving()) {
        std::u16string message;
        QWidget* control = nullptr;
        bool isEdit = false;
        // A failing save puts the focus on ResourceGrid's failed cell and scrolls it into view.
        // This happens only when the failed row, cell row and cell column are all set (none is
        // -1). The base exchange runs in either case.
        if (!Validate(message, control, isEdit) && ResourceGrid::FailedRowIndex != -1 &&
            ResourceGrid::FailedCellRow != -1 && ResourceGrid::FailedCellColumn != -1) {
            grid_->SetFocusCell(ResourceGrid::FailedCellRow, ResourceGrid::FailedCellColumn);
            grid_->EnsureVisible(ResourceGrid::FailedCellRow, ResourceGrid::FailedCellColumn);
        }
    }
    BasePage::DoDataExchange(dx);
}

void IterationResourcesPage::LoadControls() {
    grid_->LoadValues();
}

void IterationResourcesPage::SaveControls() {
    grid_->SaveValues();
}

void IterationResourcesPage::UpdatePageControls() {
    if (!add_)
        return;
    const bool modified = IsModified();
    // ChangeList reloads the grid from the model, so both buttons stay off while the grid holds
    // unsaved edits.
    add_->setEnabled(!modified);
    delete_->setEnabled(!modified && grid_->GetFocusedResource() != nullptr);
}

void IterationResourcesPage::ChangeList(Iteration& iteration, const std::function<void()>& change) {
    // kTabIndex is 5, the Resources entry of the sheet's Tab enum, so the change is recorded
    // against this tab.
    document_.ApplyChange(iteration, kTabIndex, change);
    // The rows are built anew for the changed list, then filled from the model.
    grid_->Rebuild();
    grid_->LoadValues();
    if (Sheet())
        Sheet()->ScheduleUpdate();
    UpdatePageControls();
}

void IterationResourcesPage::OnAddResource() {
    // The iteration and project are found through the owners; a missing link makes Add do nothing.
    Iteration* iteration = resources_ ? resources_->owner : nullptr;
    Project* project = iteration ? iteration->owner : nullptr;
    if (!project)
        return;
    AddResourceDlg dialog(project->workTypes.get(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A duplicate name is refused with a message, and the list stays as it was.
    if (!resources_->IsNameUnique(dialog.GetName())) {
        ShowMessage(
            FormatTranslatedMessage("MessageBox", "New resource name '%1%' is not unique", dialog.GetName()));
        return;
    }
    // With a known password the model enciphers the new rate at once.
    ChangeList(*iteration, [&] {
        // The dialog's name is converted to UTF-8 for the model, and the lambda uses the dialog by
        // reference while it is still in scope.
        resources_->AddResource(WideToUtf8(dialog.GetName()), dialog.GetWorkType(), dialog.GetRate());
    });
}

void IterationResourcesPage::OnDeleteResource() {
    Resource* resource = grid_->GetFocusedResource();
    Iteration* iteration = resources_ ? resources_->owner : nullptr;
    Project* project = iteration ? iteration->owner : nullptr;
    // Nothing happens without a focused resource or without a project.
    if (!resource || !project)
        return;
    const std::u16string question = FormatTranslatedMessage(
        "MessageBox", "Do you really want to delete resource '%1%' with all budget information?",
        Utf8ToWide(resource->GetName()));
    // Only a Yes answer deletes the resource.
    if (ShowMessage(question, PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
        return;
    ChangeList(*iteration, [&] { resources_->RemoveResource(resource); });
}

void IterationResourcesPage::Export(Exporter& writer) {
    // The export sheet name is fixed and does not follow the translated tab title.
    ExcelExportDlg dialog(nullptr, writer, grid_, u"Resources & Budget");
    if (dialog.ChooseTargetFile())
        dialog.DoModal();
}

}  // namespace km
