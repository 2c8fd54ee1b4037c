/*
 * Edits one task as a sheet page: its number, name, change-request flag and date, work type,
 * initial and current estimate, two assignees, description and its time grid. All controls are
 * created by BuildControls from OnInitDialog, so loading, checking, the modified test and saving
 * do nothing while the page has no window, and the getters then fall back to the task's stored
 * values. Validate checks the name, then the estimate, then the grid's task row; SaveControls
 * writes each field back, saves that row and reloads the grid. OnApply passes the save to the
 * document together with the active page index.
 */
#include "sheets/TaskGeneralPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

#include "core/Dates.h"
#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "grid/DoneSumRow.h"
#include "grid/NumberText.h"
#include "grid/TaskGrid.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/TaskText.h"
#include "model/UndoHistory.h"
#include "model/WorkTypeList.h"
#include "sheets/BaseSheet.h"
#include "sheets/DataExchange.h"
#include "sheets/DocumentGridSettings.h"
#include "sheets/PageText.h"
#include "sheets/WorkTypeCombo.h"
#include "shell/common/LanguageLocale.h"
#include "shell/document/KestrelmondeDoc.h"

namespace km {

namespace {

QString Tr(const char* text) {
    return QString::fromStdU16String(Translator::Translate("TaskGeneral", text));
}

// Decimal commas become points before the text is read, so "1,5" is read as 1.5.
std::u16string PointsForCommas(std::u16string text) {
    for (char16_t& c : text) {
        if (c == u',')
            c = u'.';
    }
    return text;
}

// Only year, month and day are carried over; the time of day is dropped.
QDate ToQDate(Date date) {
    const SystemTime st = DateToSystemTime(date);
    return QDate(st.wYear, st.wMonth, st.wDay);
}

// The estimate the page would store for a text that passed the checks.
float EstimateOf(const std::u16string& text) {
    return RoundToFiveDigits(ReadLeadingNumber(text));
}

// The list's entry whose whole text is the name, letter case ignored.
int FindAssignee(const QComboBox& list, const QString& name) {
    if (name.isEmpty())
        return -1;
    for (int i = 0; i < list.count(); ++i) {
        // The first match wins; an empty name gives -1, which leaves the combo with no current
        // entry.
        if (list.itemText(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// A field that shows a value the page works out: it takes no keys, so Tab
// passes it by. A click still gives it the keyboard, to copy its text.
QLineEdit* ReadOnlyField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::ClickFocus);
    return field;
}

}  // namespace

TaskGeneralPage::TaskGeneralPage(KestrelmondeDoc* document, Task& task)
    : BasePage(Tr("General"), document),
      task_(task),
      settings_(std::make_unique<DocumentGridSettings>(document)) {}

TaskGeneralPage::~TaskGeneralPage() = default;

bool TaskGeneralPage::IsXP() const {
    return task_.IsXP();
}

// Creates every child control and lays them out; the grid gets the task, this page and the
// settings object owned by settings_.
void TaskGeneralPage::BuildControls() {
    number_ = ReadOnlyField(this);
    number_->setMaximumWidth(60);
    name_ = new QLineEdit(this);
    change_ = new QCheckBox(Tr("Change Request"), this);
    date_ = new QDateEdit(this);
    date_->setCalendarPopup(true);
    CalendarPopupInLanguage(date_);
    date_->setAlignment(Qt::AlignRight);
    date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The date stays disabled until UpdatePageControls finds the change-request box checked.
    date_->setEnabled(false);
    workType_ = new QComboBox(this);
    estimateLabel_ = new QLabel(this);
    estimate_ = new QLineEdit(this);
    currentLabel_ = new QLabel(this);
    currentLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    current_ = ReadOnlyField(this);
    assigned1_ = new QComboBox(this);
    assigned2_ = new QComboBox(this);
    description_ = new QPlainTextEdit(this);
    description_->setMaximumHeight(90);
    grid_ = new TaskGrid(&task_, this, settings_.get(), this);

    // Column 4 stacks the assignee label over both lists in rows 0 to 2, and the name column 3
    // takes the spare width.
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(Tr("Task No:"), this), 0, 0);
    top->addWidget(number_, 0, 1);
    top->addWidget(new QLabel(Tr("Name:"), this), 0, 2);
    top->addWidget(name_, 0, 3);
    top->addWidget(new QLabel(Tr("Assigned to:"), this), 0, 4);
    top->addWidget(assigned1_, 1, 4);
    top->addWidget(assigned2_, 2, 4);
    top->setColumnStretch(3, 1);

    auto* issued = new QHBoxLayout;
    issued->addWidget(new QLabel(Tr("Issued:"), this));
    issued->addWidget(change_);
    issued->addWidget(date_);
    issued->addStretch();
    top->addLayout(issued, 1, 0, 1, 4);

    auto* workTypeBox = new QGroupBox(Tr("Work Type"), this);
    auto* workTypeLayout = new QHBoxLayout(workTypeBox);
    workTypeLayout->addWidget(workType_);
    auto* estimateBox = new QGroupBox(this);
    auto* estimateLayout = new QHBoxLayout(estimateBox);
    estimateLayout->addWidget(estimateLabel_);
    estimateLayout->addWidget(estimate_);
    estimateLayout->addWidget(currentLabel_);
    estimateLayout->addWidget(current_);
    auto* middle = new QHBoxLayout;
    middle->addWidget(workTypeBox);
    middle->addWidget(estimateBox, 1);
    top->addLayout(middle, 2, 0, 1, 4);

    auto* page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addWidget(new QLabel(Tr("Description:"), this));
    page->addWidget(description_);
    page->addWidget(grid_, 1);

    // Without a project the unit name is empty, so the label reads "Initial Estimation ():"; with
    // a unit U it reads "Initial Estimation (U):".
    const std::u16string units =
        task_.GetProject() ? task_.GetProject()->GetUnitsShortName() : std::u16string();
    estimateLabel_->setText(QString::fromStdU16String(
        FormatTranslatedMessage("TaskGeneral", "Initial Estimation (%1%):", units)));
    currentLabel_->setText(QString::fromStdU16String(
        FormatTranslatedMessage("TaskGeneral", "Current Estimation (%1%):", units)));
    // XP tasks show no current estimate; ShowCurrentEstimate also returns early for them.
    if (IsXP()) {
        current_->hide();
        currentLabel_->hide();
    }
}

// The task must hold at least slot + 1 assignees, since at() throws otherwise.
void TaskGeneralPage::FillAssigneeList(QComboBox& list, int slot) {
    list.clear();
    QStringList names;
    if (Iteration* iteration = task_.GetIteration(); iteration && iteration->resources) {
        for (const auto& resource : iteration->resources->resources)
            names << QString::fromStdString(resource->name);
    }
    const QString assigned = QString::fromStdString(task_.assignedTo.at(slot));
    // A stored assignee that matches no iteration resource, letter case ignored, is still listed
    // so it can stay selected.
    if (!assigned.isEmpty() && !names.contains(assigned, Qt::CaseInsensitive))
        names << assigned;
    // The empty entry stands for no assignee; after the case-insensitive sort it comes first.
    names << QString();
    names.sort(Qt::CaseInsensitive);
    list.addItems(names);
}

void TaskGeneralPage::OnInitDialog() {
    BuildControls();
    grid_->Rebuild();
    FillAssigneeList(*assigned1_, 0);
    FillAssigneeList(*assigned2_, 1);
    BasePage::OnInitDialog();
    // The name field then shows the start of its text with nothing selected.
    name_->setCursorPosition(0);
    name_->deselect();
}

void TaskGeneralPage::ShowCurrentEstimate() {
    if (IsXP())
        return;
    // The current estimate is worked out by the task from its passed day count.
    current_->setText(QString::fromStdU16String(task_.FormatEstimate(task_.GetPassedDayCount())));
}

void TaskGeneralPage::LoadControls() {
    if (!HasWindow())
        return;
    number_->setText(QString::number(task_.no));
    name_->setText(QString::fromStdString(task_.name));
    change_->setChecked(task_.change);
    date_->setDate(ToQDate(task_.changeDate));
    description_->setPlainText(ShownMultiLineText(task_.description));
    assigned1_->setCurrentIndex(FindAssignee(*assigned1_, QString::fromStdString(task_.assignedTo.at(0))));
    assigned2_->setCurrentIndex(FindAssignee(*assigned2_, QString::fromStdString(task_.assignedTo.at(1))));
    estimate_->setText(FormatFiveDigits(task_.estimation));
    ShowCurrentEstimate();
    if (const Project* project = task_.GetProject(); project && project->workTypes)
        FillWorkTypeCombo(*project->workTypes, *workType_, false, false, task_.workType);
    grid_->LoadValues();
    if (grid_->GetRowCount() > 0 && grid_->GetColumnCount() > 0)
        grid_->ScrollToLastColumn();
}

bool TaskGeneralPage::Validate(std::u16string& message, QWidget*& control, bool& isEdit) const {
    if (!HasWindow())
        return true;
    // Each failure fills the message, the control to focus and whether that control is a text
    // edit, then returns false.
    const auto fail = [&](QWidget* at, bool edit, std::u16string text) {
        message = std::move(text);
        control = at;
        isEdit = edit;
        return false;
    };
    const QString name = name_->text();
    if (name.isEmpty())
        return fail(name_, true, Translator::Translate("TaskGeneral", "Task name cannot be empty."));
    // A name of only spaces passes the empty check above but fails here.
    if (name.trimmed().isEmpty())
        return fail(name_, true,
                    Translator::Translate("TaskGeneral", "Task name cannot consist of whitespaces."));
    // QString::size counts UTF-16 code units, so the limit applies to those.
    if (name.size() > kMaxNameLength)
        return fail(
            name_, true,
            FormatTranslatedMessageArgs("TaskGeneral", "Task name cannot contain more than %1% characters.",
                                        {static_cast<long long>(kMaxNameLength)}));
    const std::u16string estimate = estimate_->text().toStdU16String();
    if (!IsNumberText(estimate))
        return fail(
            estimate_, true,
            FormatTranslatedMessage("TaskGeneral", "Estimation %1% does not match format XXX.XX", estimate));
    const std::u16string pointed = PointsForCommas(estimate);
    const float value = ReadLeadingNumber(pointed);
    // A reader result of zero is accepted only for the exact text "0"; any other text read as
    // zero, such as "0.0" or "0,0", fails here.
    if (value == 0.0f && pointed != u"0")
        return fail(
            estimate_, true,
            FormatTranslatedMessage("TaskGeneral", "Estimation '%1%' is not a valid float number.", pointed));
    // A value equal to kMaxEstimate passes; only a larger one fails.
    if (value > kMaxEstimate)
        return fail(estimate_, true,
                    FormatTranslatedMessageArgs("TaskGeneral", "Estimation cannot be greater than %1%.",
                                                {static_cast<long long>(kMaxEstimate)}));
    unsigned id = 0;
    bool rowIsEdit = false;
    // The row fills the message itself; its control id and edit flag are not used, and the grid is
    // reported as a non-edit control.
    if (!grid_->GetTaskRow().Validate(message, id, rowIsEdit)) {
        control = grid_;
        isEdit = false;
        return false;
    }
    return true;
}

// A new task always counts as modified; otherwise each control is compared with its stored field,
// stopping at the first difference.
bool TaskGeneralPage::IsModified() const {
    if (task_.isNew)
        return true;
    if (!HasWindow())
        return false;
    if (name_->text() != QString::fromStdString(task_.name))
        return true;
    if (!SameMultiLineText(task_.description, description_->toPlainText()))
        return true;
    const std::u16string estimate = estimate_->text().toStdU16String();
    // Estimate text that is not number text counts as a change.
    if (!IsNumberText(estimate) || EstimateOf(estimate) != task_.estimation)
        return true;
    if (change_->isChecked() != task_.change)
        return true;
    // The shown date is compared with the stored one through SystemTimeToDate of GetChangeDate,
    // which sets hour 2.
    if (CompareDates(SystemTimeToDate(GetChangeDate()), task_.changeDate) != 0)
        return true;
    // A work type the list does not offer (not assignable) is not a change.
    if (const Project* project = task_.GetProject();
        project && project->workTypes && workType_->currentIndex() >= 0 &&
        GetSelectedWorkType(*workType_, *project->workTypes) != task_.workType)
        return true;
    if (grid_->GetTaskRow().IsModified())
        return true;
    for (int slot = 0; slot < 2; ++slot) {
        // Each list's shown text is compared with the stored name for its slot.
        if (AssigneeList(slot)->currentText() != QString::fromStdString(task_.assignedTo.at(slot)))
            return true;
    }
    return false;
}

void TaskGeneralPage::SaveControls() {
    if (!HasWindow())
        return;
    task_.name = name_->text().toStdString();
    // An unchanged text keeps the line ends it was stored with.
    if (!SameMultiLineText(task_.description, description_->toPlainText()))
        task_.description = ModelMultiLineText(description_->toPlainText());
    task_.change = change_->isChecked();
    const SystemTime picked = GetChangeDate();
    // The date is stored at hour 2 of the picked day, the same hour GetChangeDate sets.
    task_.changeDate = MakeUtcTime(picked.wYear, picked.wMonth, picked.wDay, 2, 0, 0);
    // Resizing to two makes slots 0 and 1 exist for the at() calls in the other methods.
    task_.assignedTo.resize(2);
    task_.assignedTo[0] = assigned1_->currentText().toStdString();
    task_.assignedTo[1] = assigned2_->currentText().toStdString();
    // The estimate goes through the same comma-to-point step as Validate before EstimateOf rounds
    // it.
    task_.estimation = EstimateOf(PointsForCommas(estimate_->text().toStdU16String()));
    if (const Project* project = task_.GetProject();
        project && project->workTypes && workType_->currentIndex() >= 0)
        task_.workType = GetSelectedWorkType(*workType_, *project->workTypes);
    task_.MarkModified();
    grid_->GetTaskRow().SaveValues(true);
    // ResetTodo runs only for a new non-XP task, after the estimate and the grid row are stored.
    if (task_.isNew && !IsXP())
        task_.ResetTodo();
    // The grid and current estimate are reloaded so they show the values just saved.
    grid_->LoadValues();
    ShowCurrentEstimate();
}

bool TaskGeneralPage::IsNewObject() const {
    return task_.isNew;
}

void TaskGeneralPage::UpdatePageControls() {
    if (HasWindow())
        date_->setEnabled(change_->isChecked());
}

void TaskGeneralPage::DoDataExchange(DataExchange& dx) {
    if (dx.Saving()) {
        std::u16string message;
        QWidget* control = nullptr;
        bool isEdit = false;
        // Validation is repeated here only to find the failing grid cell and focus it; other
        // failures are left to the base exchange.
        if (!Validate(message, control, isEdit) && control == grid_)
            grid_->FocusErrorCell();
    }
    BasePage::DoDataExchange(dx);
}

bool TaskGeneralPage::OnApply() {
    BaseSheet* sheet = Sheet();
    KestrelmondeDoc* document = Document();
    // This returns false in every case; the document applies the change only with a sheet, a
    // document, a project and changes to apply.
    if (!sheet || !document || !task_.GetProject() || !sheet->HasChangesToApply())
        return false;
    // The document receives the task and active page index and runs the base apply through the
    // callback.
    document->ApplyChange(task_, sheet->ActivePageIndex(), [this] { BasePage::OnApply(); });
    return false;
}

std::u16string TaskGeneralPage::GetEstimateText() const {
    // Before the controls exist, the stored estimate is formatted as the page would show it.
    return estimate_ ? estimate_->text().toStdU16String()
                     : FormatFiveDigits(task_.estimation).toStdU16String();
}

bool TaskGeneralPage::IsChangeRequestChecked() const {
    return change_ ? change_->isChecked() : task_.change;
}

SystemTime TaskGeneralPage::GetChangeDate() const {
    if (!date_)
        return DateToSystemTime(task_.changeDate);
    const QDate date = date_->date();
    SystemTime st;
    st.wYear = static_cast<uint16_t>(date.year());
    st.wMonth = static_cast<uint16_t>(date.month());
    st.wDay = static_cast<uint16_t>(date.day());
    // Qt numbers weekdays 1 (Monday) to 7 (Sunday); taking % 7 turns Sunday into 0 and leaves
    // Monday as 1.
    st.wDayOfWeek = static_cast<uint16_t>(date.dayOfWeek() % 7);
    st.wHour = 2;
    return st;
}

}  // namespace km
