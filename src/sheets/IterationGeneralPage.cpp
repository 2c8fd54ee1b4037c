/*
 * Edits an iteration's name, last reported date and calendar: a work-day list, a no-work-day list,
 * a list of budget days out of the sprint, and start and end pickers that rebuild the work list.
 * OnInitDialog creates every control, so until it runs name_ is null and loading, saving, checking
 * and enabling all return early. LoadControls copies the model into the controls, while IsModified
 * and Validate compare and check what those controls show. OnApply asks its questions first, then
 * runs the base page's apply inside the document's change for this iteration.
 */
#include "sheets/IterationGeneralPage.h"

#include "core/Dates.h"
#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "grid/StatusGrid.h"
#include "model/Project.h"
#include "platform/UserPrompt.h"
#include "sheets/AddDateDlg.h"
#include "sheets/BaseSheet.h"
#include "sheets/WeekendListBox.h"
#include "shell/common/LanguageLocale.h"
#include "shell/document/KestrelmondeDoc.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace km {
namespace {

constexpr const char* kContext = "IterationGeneral";

QString Text(const char* text) {
    return QString::fromStdU16String(Translator::Translate(kContext, text));
}

// Comparing whole UTC day numbers lets the same day at different times (02:00 from a picker, noon
// from a rebuilt list) count as equal.
int64_t DayOf(Date date) {
    return UtcDayNumber(date);
}

// The picker's day at 02:00 UTC, as date pickers give dates.
Date PickerDate(const QDateEdit* picker) {
    const QDate day = picker->date();
    return MakeUtcTime(day.year(), day.month(), day.day(), 2, 0, 0);
}

void SetPicker(QDateEdit* picker, Date date) {
    const SystemTime st = DateToSystemTime(date);
    // With signals blocked, loading a picker fires no dateChanged, which would rebuild the lists
    // for start and end or schedule an update for the track date.
    const QSignalBlocker block(picker);
    picker->setDate(QDate(st.wYear, st.wMonth, st.wDay));
}

QDateEdit* MakePicker(QWidget* parent, const char* name) {
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(QString::fromLatin1(name));
    // The field's month names in English whatever the user's locale, as in
    // the date lists beside it; the calendar that drops down names its
    // months and weekdays in the window's language.
    picker->setLocale(QLocale::c());
    picker->setDisplayFormat(QStringLiteral("dd MMM yy"));
    picker->setCalendarPopup(true);
    CalendarPopupInLanguage(picker);
    return picker;
}

QLabel* MakeLabel(QWidget* parent, const char* text) {
    auto* label = new QLabel(Text(text), parent);
    // Plain text keeps a translated label from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The lists must match index by index, so the same days in another order count as different.
bool ListsDiffer(const std::vector<Date>& shown, const std::vector<Date>& model) {
    if (shown.size() != model.size())
        return true;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (DayOf(shown[i]) != DayOf(model[i]))
            return true;
    }
    return false;
}

bool Ask(const std::u16string& question) {
    return Prompt().Show(question, PromptButtons::YesNo, PromptIcon::Question, u"Kestrelmonde") ==
           PromptAnswer::Yes;
}

}  // namespace

IterationGeneralPage::IterationGeneralPage(Iteration* iteration, KestrelmondeDoc* document)
    : BasePage(Text("General"), document),
      iteration_(iteration),
      status_(new StatusGrid(nullptr, iteration, nullptr, this)) {
    status_->hide();
}

// Creates the controls only here, which is why the members stay null until it runs; the base
// page's init runs after every control and connection exists.
void IterationGeneralPage::OnInitDialog() {
    status_->Setup();
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("edit1001"));
    start_ = MakePicker(this, "picker1013");
    end_ = MakePicker(this, "picker1014");
    track_ = MakePicker(this, "picker1019");
    work_ = new WeekendListBox(this);
    noWork_ = new WeekendListBox(this);
    notTracked_ = new WeekendListBox(this);
    // Work and no-work days move between the lists in groups, while a budget day is deleted one at
    // a time by current row.
    work_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    noWork_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    notTracked_->setSelectionMode(QAbstractItemView::SingleSelection);
    moveRight_ = new QPushButton(QStringLiteral(">"), this);
    moveLeft_ = new QPushButton(QStringLiteral("<"), this);
    allRight_ = new QPushButton(QStringLiteral(">>"), this);
    allLeft_ = new QPushButton(QStringLiteral("<<"), this);
    addDate_ = new QPushButton(Text("Add..."), this);
    deleteDate_ = new QPushButton(Text("Delete"), this);
    nextReported_ = new QPushButton(Text("Select Next Reported Date"), this);

    auto* top = new QGridLayout;
    top->addWidget(MakeLabel(this, "Name:"), 0, 0);
    top->addWidget(name_, 0, 1, 1, 2);
    top->addWidget(MakeLabel(this, "Last Reported Date:"), 1, 0);
    top->addWidget(track_, 1, 1);
    top->addWidget(nextReported_, 1, 2);

    auto* schedule = new QGroupBox(Text("Schedule"), this);
    auto* grid = new QGridLayout(schedule);
    grid->addWidget(MakeLabel(schedule, "Start Date:"), 0, 0);
    grid->addWidget(start_, 0, 1);
    grid->addWidget(MakeLabel(schedule, "- Sprint Dates -"), 0, 2);
    grid->addWidget(MakeLabel(schedule, "- No Work Dates -"), 0, 4);
    grid->addWidget(MakeLabel(schedule, "- Budget Dates Out Of Sprint -"), 0, 5);
    grid->addWidget(work_, 1, 2, 5, 1);
    auto* moves = new QVBoxLayout;
    for (QPushButton* button : {moveRight_, moveLeft_, allRight_, allLeft_})
        moves->addWidget(button);
    moves->addStretch(1);
    grid->addLayout(moves, 1, 3, 5, 1);
    grid->addWidget(noWork_, 1, 4, 5, 1);
    grid->addWidget(notTracked_, 1, 5, 3, 1);
    grid->addWidget(addDate_, 4, 5);
    grid->addWidget(deleteDate_, 5, 5);
    grid->addWidget(MakeLabel(schedule, "End Date:"), 4, 0);
    grid->addWidget(end_, 5, 0, 1, 2, Qt::AlignTop);
    grid->setRowStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(status_);
    // A fixed 112-pixel band for the status grid, while the schedule group takes the stretch.
    status_->setFixedHeight(112);
    status_->show();
    layout->addWidget(schedule, 1);

    // The move buttons share two handlers; true moves days from the work list to the no-work list.
    connect(moveRight_, &QPushButton::clicked, this, [this] { OnMoveSelected(true); });
    connect(moveLeft_, &QPushButton::clicked, this, [this] { OnMoveSelected(false); });
    connect(allRight_, &QPushButton::clicked, this, [this] { OnMoveAll(true); });
    connect(allLeft_, &QPushButton::clicked, this, [this] { OnMoveAll(false); });
    connect(addDate_, &QPushButton::clicked, this, &IterationGeneralPage::OnAddBudgetDate);
    connect(deleteDate_, &QPushButton::clicked, this, &IterationGeneralPage::OnDeleteBudgetDate);
    connect(nextReported_, &QPushButton::clicked, this, &IterationGeneralPage::OnSelectNextReportedDate);
    // Start and end rebuild the lists, whereas the other edits only ask the sheet to refresh.
    connect(start_, &QDateEdit::dateChanged, this, &IterationGeneralPage::OnScheduleChanged);
    connect(end_, &QDateEdit::dateChanged, this, &IterationGeneralPage::OnScheduleChanged);
    // Sheet() may be null, and then nothing is scheduled.
    auto changed = [this] {
        if (Sheet())
            Sheet()->ScheduleUpdate();
    };
    connect(name_, &QLineEdit::textChanged, this, changed);
    connect(track_, &QDateEdit::dateChanged, this, changed);
    for (WeekendListBox* box : {work_, noWork_, notTracked_})
        connect(box, &QListWidget::itemSelectionChanged, this, changed);

    BasePage::OnInitDialog();
    // A stored calendar is shown as stored: its work days need not fill the
    // span from start to end (a budget day or an unlisted day may lie
    // inside it), and filling it would show edits nobody made. Only a new
    // iteration without a calendar gets one built from the pickers; a stored
    // one without days (the backlog) keeps none until a date is changed.
    if (IsNewObject() && iteration_->workDay.empty() && iteration_->noWorkDay.empty())
        RebuildWorkDates();
}

// Translates the xp text when IsXP holds, otherwise the scrum text, in the MessageBox context.
std::u16string IterationGeneralPage::Message(const char* xp, const char* scrum) const {
    return Translator::Translate("MessageBox", iteration_->IsXP() ? xp : scrum);
}

bool IterationGeneralPage::IsNewObject() const {
    return iteration_ && iteration_->isNew;
}

void IterationGeneralPage::LoadControls() {
    // Cleared before the early return, so loading resets it even when no controls exist yet.
    forcedModified_ = false;
    if (!name_)
        return;
    {
        // Blocked so that loading the name does not schedule a sheet update as an edit would.
        const QSignalBlocker block(name_);
        name_->setText(QString::fromStdString(iteration_->GetName()));
    }
    work_->SetDates(iteration_->workDay);
    noWork_->SetDates(iteration_->noWorkDay);
    notTracked_->SetDates(iteration_->notTrackedDay);
    SetPicker(start_, iteration_->GetStartDate());
    SetPicker(end_, iteration_->GetEndDate());
    SetPicker(track_, iteration_->trackDate);
    // The status grid is refilled from the iteration on every load.
    status_->Fill();
}

void IterationGeneralPage::SaveList(const WeekendListBox& box, std::vector<Date>& list) {
    // A day the model already holds keeps the model's value: a day removed
    // and added again would lose every record it carries.
    std::vector<Date> dates = box.Dates();
    // For example, if the model holds 5 Mar at noon and the box shows 5 Mar at 02:00, the day
    // numbers match and the noon value is kept.
    for (Date& date : dates) {
        for (Date kept : list) {
            if (DayOf(kept) == DayOf(date)) {
                date = kept;
                break;
            }
        }
    }
    iteration_->RemoveDaysNotInList(dates, list);
    iteration_->AddDaysFromList(dates, list);
}

void IterationGeneralPage::SaveControls() {
    if (!name_)
        return;
    // The name is saved untrimmed, whereas Validate checks its trimmed form.
    iteration_->name = name_->text().toStdString();
    RaiseToModified(iteration_->syncStatus);
    SaveList(*work_, iteration_->workDay);
    SaveList(*noWork_, iteration_->noWorkDay);
    SaveList(*notTracked_, iteration_->notTrackedDay);
    // The track date is saved at the picker's 02:00 UTC time.
    iteration_->SetTrackDate(PickerDate(track_));
    forcedModified_ = false;
}

bool IterationGeneralPage::IsModified() const {
    // A new iteration counts as modified, whatever its controls show.
    if (IsNewObject() || forcedModified_)
        return true;
    if (!name_)
        return false;
    if (name_->text().toStdString() != iteration_->GetName())
        return true;
    // Compared by day, so the picker's 02:00 against a stored time later that same day is no
    // change.
    if (DayOf(PickerDate(track_)) != DayOf(iteration_->trackDate))
        return true;
    return ListsDiffer(work_->Dates(), iteration_->workDay) ||
           ListsDiffer(noWork_->Dates(), iteration_->noWorkDay) ||
           ListsDiffer(notTracked_->Dates(), iteration_->notTrackedDay);
}

// At the first rule broken, returns false with the message, the control it concerns (or null) and
// whether that control is the name field. The checks run in order: name, uniqueness, dates, track
// date, overlap.
bool IterationGeneralPage::Validate(std::u16string& message, QWidget*& control, bool& isEdit) const {
    message.clear();
    control = nullptr;
    isEdit = false;
    if (!name_)
        return true;
    const QString text = name_->text();
    const QString trimmed = text.trimmed();
    auto fail = [&](std::u16string text, QWidget* failing, bool edit) {
        message = std::move(text);
        control = failing;
        isEdit = edit;
        return false;
    };
    // An empty name and a name made only of spaces get separate messages, and both point at the
    // name field.
    if (text.isEmpty())
        return fail(Message("Iteration name cannot be empty.", "Sprint name cannot be empty."), name_, true);
    if (trimmed.isEmpty())
        return fail(Message("Iteration name cannot consist of whitespaces.",
                            "Sprint name cannot consist of whitespaces."),
                    name_, true);
    // The limit applies to the trimmed name, so leading and trailing spaces do not count.
    if (trimmed.size() > kMaxNameLength)
        return fail(FormatTranslatedMessageInt("MessageBox",
                                               iteration_->IsXP()
                                                   ? "Iteration name cannot contain more than %1% characters."
                                                   : "Sprint name cannot contain more than %1% characters.",
                                               kMaxNameLength),
                    name_, true);
    if (const Project* project = iteration_->owner) {
        // Other iterations' names are compared without case against the trimmed name, so a typed "
        // Sprint 1 " clashes with a stored "sprint 1".
        for (const auto& other : project->iterations) {
            if (other.get() == iteration_)
                continue;
            if (QString::fromStdString(other->GetName()).compare(trimmed, Qt::CaseInsensitive) == 0)
                return fail(FormatTranslatedMessage("MessageBox",
                                                    iteration_->IsXP() ? "Iteration name '%1%' is not unique."
                                                                       : "Sprint name '%1%' is not unique.",
                                                    trimmed.toStdU16String()),
                            name_, true);
        }
    }
    const Date start = PickerDate(start_);
    const Date end = PickerDate(end_);
    const Date track = PickerDate(track_);
    if (start > end)
        return fail(Message("Iteration start cannot be after iteration end.",
                            "Sprint start cannot be after sprint end."),
                    start_, false);
    // Both date-span errors point at the start picker.
    if (end > start + kYear)
        return fail(
            Message("Iteration cannot be longer than one year.", "Sprint cannot be longer than one year."),
            start_, false);
    // Without a day in either list the pickers' start and end are today, not
    // days of the iteration: the last reported date has nothing to fall
    // outside of.
    const bool hasCalendar = work_->count() > 0 || noWork_->count() > 0;
    // A start on day 100 allows a track date on day 99 but not on day 98, and the end day itself
    // is allowed.
    if (hasCalendar && DayOf(track) < DayOf(start) - 1)
        return fail(Message("Iteration Track Date cannot be before iteration start.",
                            "Sprint Track Date cannot be before sprint start."),
                    track_, false);
    if (hasCalendar && DayOf(track) > DayOf(end))
        return fail(Message("Iteration Track Date cannot be after iteration end.",
                            "Sprint Track Date cannot be after sprint end."),
                    track_, false);
    // A day in both the work list and the budget list fails with no control to point at.
    for (Date date : work_->Dates()) {
        if (notTracked_->FindDay(date) != -1)
            return fail(FormatTranslatedMessage(
                            "MessageBox",
                            "Date '%1%' is included both in 'Work Dates' and 'Not Tracked Budget Dates'",
                            WeekendListBox::DateText(date)),
                        nullptr, false);
    }
    return true;
}

// Asks at most three questions, one for each kind of change, and stops at the first No.
bool IterationGeneralPage::AskApplyQuestions() const {
    if (!name_)
        return true;
    // The work day at model index k is checked as report day k + 1, and only days missing from the
    // shown list are checked; removing the third work day, for example, asks whether any story
    // reports on day 3.
    for (size_t k = 0; k < iteration_->workDay.size(); ++k) {
        if (work_->FindDay(iteration_->workDay[k]) != -1)
            continue;
        bool reported = false;
        for (const auto& story : iteration_->stories)
            reported = reported || story->HasReportOnDay(static_cast<int>(k) + 1);
        if (reported) {
            // One question for every removed day.
            if (!Ask(Translator::Translate("MessageBox",
                                           "Date removed from 'Work Days' has already assigned nonzero 'Done "
                                           "Time'.\nAre you sure?")))
                return false;
            break;
        }
    }
    const Date track = PickerDate(track_);
    // Moving the track date back asks first, and so does moving it past the first day after the
    // current track date; moving it to exactly that day asks nothing.
    if (DayOf(track) < DayOf(iteration_->trackDate) &&
        !Ask(Translator::Translate("MessageBox",
                                   "You are going to decrement the 'Last Reported Date'. All information "
                                   "for future dates will be lost!\nAre you sure?")))
        return false;
    const Date next = iteration_->GetFirstDayAfterTrackDate();
    if (next != -1 && DayOf(track) > DayOf(next) &&
        !Ask(Translator::Translate("MessageBox",
                                   "You are going to increment the 'Last Reported Date'. All information "
                                   "for future dates will be copied from the last reported date!\nAre "
                                   "you sure?")))
        return false;
    return true;
}

bool IterationGeneralPage::OnApply() {
    BaseSheet* sheet = Sheet();
    KestrelmondeDoc* document = Document();
    // Nothing is applied without a sheet, a document, an iteration with an owner and pending
    // changes.
    if (!sheet || !document || !iteration_ || !iteration_->owner || !sheet->HasChangesToApply())
        return false;
    if (!AskApplyQuestions())
        return false;
    // The base apply runs inside the document's change for this iteration, which is given the
    // sheet's active page index.
    document->ApplyChange(*iteration_, sheet->ActivePageIndex(), [&] {
        BasePage::OnApply();
        // The other pages were refreshed; this one shows the saved calendar
        // and the status figures of the new reported date.
        if (sheet->GetActivePage() == this)
            LoadControls();
    });
    return false;
}

// Refills the work list with every day from start to end that the no-work list lacks; when the
// span is over kYear, both lists are left empty instead.
void IterationGeneralPage::RebuildWorkDates() {
    work_->clear();
    const Date start = PickerDate(start_);
    const Date end = PickerDate(end_);
    if (end > start + kYear) {
        noWork_->clear();
        return;
    }
    // If start is after end, the loop does not run and the work list stays empty.
    for (int64_t day = DayOf(start); day <= DayOf(end); ++day) {
        // Each rebuilt day is stored at noon UTC: day d becomes d * kSecondsPerDay + 43200.
        const Date noon = day * kSecondsPerDay + 12 * 3600;
        if (noWork_->FindDay(noon) == -1)
            work_->InsertDate(noon);
    }
}

void IterationGeneralPage::OnScheduleChanged() {
    RebuildWorkDates();
    const int64_t first = DayOf(PickerDate(start_));
    const int64_t last = DayOf(PickerDate(end_));
    // No-work days outside the new span are dropped; walking from the last row down keeps the rows
    // not yet visited at their indexes.
    for (int row = noWork_->count() - 1; row >= 0; --row) {
        const int64_t day = DayOf(noWork_->DateAt(row));
        if (day < first || day > last)
            delete noWork_->takeItem(row);
    }
    if (Sheet())
        Sheet()->ScheduleUpdate();
}

void IterationGeneralPage::OnMoveSelected(bool toNoWork) {
    WeekendListBox* from = toNoWork ? work_ : noWork_;
    WeekendListBox* to = toNoWork ? noWork_ : work_;
    const QList<QListWidgetItem*> selected = from->selectedItems();
    // Each selected date is copied to the other list before its item is deleted, so the item is
    // never read after it is freed.
    for (QListWidgetItem* item : selected) {
        to->InsertDate(item->data(WeekendListBox::kDateRole).toLongLong());
        delete from->takeItem(from->row(item));
    }
    if (Sheet())
        Sheet()->ScheduleUpdate();
}

void IterationGeneralPage::OnMoveAll(bool toNoWork) {
    WeekendListBox* from = toNoWork ? work_ : noWork_;
    WeekendListBox* to = toNoWork ? noWork_ : work_;
    // The dates are copied out before the source list is cleared.
    for (Date date : from->Dates())
        to->InsertDate(date);
    from->clear();
    if (Sheet())
        Sheet()->ScheduleUpdate();
}

void IterationGeneralPage::OnAddBudgetDate() {
    AddDateDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const Date date = dialog.GetDate();
    const std::u16string text = FormatShortDate(date, "%d %b %y, %A");
    // A date already in the budget list or in the work list is refused with a warning, while a
    // no-work day can become a budget day.
    if (notTracked_->FindDay(date) != -1)
        ShowMessage(FormatTranslatedMessage("MessageBox", "Date %1% is already in list", text),
                    PromptButtons::Ok, PromptIcon::Warning);
    else if (work_->FindDay(date) != -1)
        ShowMessage(
            FormatTranslatedMessage("MessageBox", "Date %1% is included into the list of Work Dates", text),
            PromptButtons::Ok, PromptIcon::Warning);
    else
        notTracked_->InsertDate(date);
    // An update is scheduled even when the date was refused.
    if (Sheet())
        Sheet()->ScheduleUpdate();
}

void IterationGeneralPage::OnDeleteBudgetDate() {
    // Only the current row is deleted, and only after a Yes; with no current row nothing happens.
    const int row = notTracked_->currentRow();
    if (row < 0)
        return;
    const std::u16string question =
        FormatTranslatedMessage("MessageBox",
                                "Do you really want to delete date '%1%' from schedule together with all "
                                "resources and budget information?",
                                WeekendListBox::DateText(notTracked_->DateAt(row)));
    if (ShowMessage(question, PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
        return;
    delete notTracked_->takeItem(row);
    if (Sheet())
        Sheet()->ScheduleUpdate();
}

void IterationGeneralPage::OnSelectNextReportedDate() {
    // -1 means no day follows the track date, and the picker is then left as it is.
    const Date next = iteration_->GetFirstDayAfterTrackDate();
    if (next == -1)
        return;
    const SystemTime st = DateToSystemTime(next);
    // Signals are not blocked here, so the picker's dateChanged connection schedules a sheet
    // update.
    track_->setDate(QDate(st.wYear, st.wMonth, st.wDay));
}

void IterationGeneralPage::UpdatePageControls() {
    if (!name_)
        return;
    // Each single move needs a selection in its source list, and each move-all needs at least one
    // day there.
    moveRight_->setEnabled(!work_->selectedItems().isEmpty());
    moveLeft_->setEnabled(!noWork_->selectedItems().isEmpty());
    allRight_->setEnabled(work_->count() > 0);
    allLeft_->setEnabled(noWork_->count() > 0);
    deleteDate_->setEnabled(notTracked_->currentRow() >= 0);
    const Date next = iteration_->GetFirstDayAfterTrackDate();
    // Off when there is no next day, or when the picker already shows it.
    nextReported_->setEnabled(next != -1 && DayOf(next) != DayOf(PickerDate(track_)));
}

}  // namespace km
