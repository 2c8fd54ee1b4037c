/*
 * Edits the project's name, estimation units and work types, and shows its type and status. The
 * controls are made in OnInitDialog, so LoadControls, SaveControls, IsModified and Validate first
 * check name_. ApplyGeneral wraps the base apply plus the type and units in one document change.
 * Adding or deleting a work type forces such an apply at once, so each is stored when it happens
 * rather than at the next Apply.
 */
#include "sheets/ProjectGeneralPage.h"

#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "grid/StatusGrid.h"
#include "grid/WorkTypeGrid.h"
#include "model/Project.h"
#include "sheets/BaseSheet.h"
#include "shell/document/KestrelmondeDoc.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace km {
namespace {

constexpr const char* kContext = "ProjectGeneral";

QString Text(const char* text) {
    return QString::fromStdU16String(Translator::Translate(kContext, text));
}

QLabel* MakeLabel(QWidget* parent, const char* text) {
    auto* label = new QLabel(Text(text), parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

ProjectGeneralPage::ProjectGeneralPage(Project* project, KestrelmondeDoc* document)
    : BasePage(Text("General"), document),
      project_(project),
      status_(new StatusGrid(project, nullptr, nullptr, this)),
      workTypes_(new WorkTypeGrid(project, this)) {
    // Both grids exist from construction and stay hidden until OnInitDialog places them.
    status_->hide();
    workTypes_->hide();
    workTypes_->setObjectName(QStringLiteral("grid1077"));
}

void ProjectGeneralPage::OnInitDialog() {
    status_->Setup();
    workTypes_->Setup();
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("edit1001"));
    name_->setMaxLength(kNameEditLimit);
    type_ = new QComboBox(this);
    type_->setObjectName(QStringLiteral("combo1041"));
    type_->addItem(QStringLiteral("XP ( Extreme Programming )"));
    type_->addItem(QStringLiteral("SCRUM"));
    // The type is shown but cannot be changed on this page.
    type_->setEnabled(false);
    units_ = new QComboBox(this);
    units_->setObjectName(QStringLiteral("combo1042"));
    // The order of these units is the index stored in project_->units.
    for (const char* unit :
         {"Ideal Hours", "Normal Hours", "Function Points", "Days", "Units", "Story Points"})
        units_->addItem(QString::fromStdU16String(Translator::Translate("Common", unit)));
    add_ = new QPushButton(Text("Add"), this);
    delete_ = new QPushButton(Text("Delete"), this);

    auto* top = new QGridLayout;
    top->addWidget(MakeLabel(this, "Name:"), 0, 0);
    top->addWidget(name_, 0, 1);
    top->addWidget(MakeLabel(this, "Agile Project Type:"), 1, 0);
    top->addWidget(type_, 1, 1);
    top->addWidget(MakeLabel(this, "Estimation Units:"), 2, 0);
    top->addWidget(units_, 2, 1);
    top->setColumnStretch(1, 1);

    auto* types = new QGroupBox(Text("Work Types"), this);
    auto* typesLayout = new QHBoxLayout(types);
    workTypes_->setParent(types);
    typesLayout->addWidget(workTypes_, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(delete_);
    buttons->addStretch(1);
    typesLayout->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(status_);
    status_->setFixedHeight(112);
    status_->show();
    layout->addWidget(types, 1);
    workTypes_->show();

    connect(add_, &QPushButton::clicked, this, &ProjectGeneralPage::OnAddWorkType);
    connect(delete_, &QPushButton::clicked, this, &ProjectGeneralPage::OnDeleteWorkType);
    // Any edit of the name or the units schedules a sheet update.
    auto changed = [this] {
        if (Sheet())
            Sheet()->ScheduleUpdate();
    };
    connect(name_, &QLineEdit::textChanged, this, changed);
    connect(units_, &QComboBox::currentIndexChanged, this, changed);

    BasePage::OnInitDialog();
    // The type is set after the base init, with signals blocked. An XP project shows 0, a negative
    // type shows no selection (-1), and any other type shows 1.
    const QSignalBlocker block(type_);
    type_->setCurrentIndex(project_->type == ProjectTypeXP ? 0 : (project_->type < 0 ? -1 : 1));
}

void ProjectGeneralPage::LoadControls() {
    if (!name_)
        return;
    {
        // Signals are blocked so that loading does not schedule an update as an edit would.
        const QSignalBlocker blockName(name_);
        const QSignalBlocker blockUnits(units_);
        name_->setText(QString::fromStdString(project_->name));
        // A units value outside the list, such as 6 with six entries, leaves no selection, and
        // Validate then asks for units to be selected.
        units_->setCurrentIndex(project_->units >= 0 && project_->units < units_->count() ? project_->units
                                                                                          : -1);
    }
    status_->Fill();
    workTypes_->LoadValues();
}

void ProjectGeneralPage::SaveControls() {
    if (!name_)
        return;
    // Only the name and work types are written here; type and units are written in ApplyGeneral.
    project_->name = name_->text().toStdString();
    workTypes_->SaveValues();
}

bool ProjectGeneralPage::IsModified() const {
    // A new project always counts as modified.
    if (project_->isNew)
        return true;
    if (!name_)
        return false;
    // The same folding as in OnInitDialog: every non-XP type compares as 1.
    const int type = project_->type == ProjectTypeXP ? 0 : 1;
    // An empty name counts as modified even when it matches the stored one.
    return type_->currentIndex() != type || units_->currentIndex() != project_->units ||
           workTypes_->IsModified() || name_->text().toStdString() != project_->name ||
           name_->text().isEmpty();
}

bool ProjectGeneralPage::Validate(std::u16string& message, QWidget*& control, bool& isEdit) const {
    message.clear();
    control = nullptr;
    isEdit = false;
    if (!name_)
        return true;
    // The first three failures point at the name edit, the units one included; only a work type
    // failure points at the grid, as a non-edit control.
    control = name_;
    isEdit = true;
    const QString text = name_->text();
    if (text.isEmpty()) {
        message = Translator::Translate("MessageBox", "Project name cannot be empty.");
        return false;
    }
    // The check uses kMaxNameLength, while the edit itself is limited by kNameEditLimit.
    if (text.size() > kMaxNameLength) {
        message = FormatTranslatedMessageInt(
            "MessageBox", "Project name cannot contain more than %1% characters.", kMaxNameLength);
        return false;
    }
    if (units_->currentIndex() < 0) {
        message = Translator::Translate("MessageBox", "Project tracking units should be selected.");
        return false;
    }
    if (!workTypes_->Validate(&message)) {
        control = workTypes_;
        isEdit = false;
        return false;
    }
    return true;
}

bool ProjectGeneralPage::OnApply() {
    // All the work is done in ApplyGeneral, and false is returned in every case.
    ApplyGeneral(false);
    return false;
}

void ProjectGeneralPage::ApplyGeneral(bool force) {
    BaseSheet* sheet = Sheet();
    KestrelmondeDoc* document = Document();
    // Without force, nothing happens when the sheet has no changes to apply. Add and Delete pass
    // force because their grid change must be stored at once.
    if (!sheet || !document || (!force && !sheet->HasChangesToApply()))
        return;
    // The active page is taken before the change, so the reload afterwards happens only if the
    // user was on this page.
    const BasePage* active = sheet->GetActivePage();
    // One document change, recorded under the active page's index, holds the base apply and the
    // type and units.
    document->ApplyChange(*project_, sheet->ActivePageIndex(), [&] {
        BasePage::OnApply();
        // Any type but XP shows as SCRUM; a stored value is kept unless it
        // changed.
        if (type_ && type_->currentIndex() >= 0 && type_->currentIndex() != (project_->IsXP() ? 0 : 1))
            project_->type = type_->currentIndex();
        if (units_)
            project_->units = units_->currentIndex();
    });
    // The grid shows what was stored (a deleted row's neighbours, new ids).
    if (active == this)
        LoadControls();
}

bool ProjectGeneralPage::OnUpdateUndo(QPushButton& undo) {
    // For an existing project this returns false and leaves Undo alone; a new project gets Undo
    // disabled and true.
    if (!project_->isNew)
        return false;
    undo.setEnabled(false);
    return true;
}

bool ProjectGeneralPage::CanAddWorkType() const {
    // Unsaved edits in the work type grid block Add, and the page's data must also be valid.
    return name_ && !workTypes_->IsModified() && IsDataValid();
}

bool ProjectGeneralPage::CanDeleteWorkType() const {
    // The same rule as Add: the apply that follows stores the whole page.
    return name_ && workTypes_->IsValid(workTypes_->GetFocusCell()) && IsDataValid();
}

void ProjectGeneralPage::UpdatePageControls() {
    if (!add_)
        return;
    add_->setEnabled(CanAddWorkType());
    delete_->setEnabled(CanDeleteWorkType());
}

void ProjectGeneralPage::OnAddWorkType() {
    if (!CanAddWorkType())
        return;
    workTypes_->AddNewTypeRow();
    // The forced apply stores the new row at once as its own document change.
    ApplyGeneral(true);
}

void ProjectGeneralPage::OnDeleteWorkType() {
    if (!CanDeleteWorkType())
        return;
    // The page is applied only when DeleteSelectedType reports a row deleted.
    if (workTypes_->DeleteSelectedType())
        ApplyGeneral(true);
}

}  // namespace km
