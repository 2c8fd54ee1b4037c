// Reading, change detection and validation of the done-sum row's day cells.
#include "grid/DoneSumRow.h"

#include "core/Dates.h"
#include "core/FormattedMessage.h"
#include "grid/DayColumns.h"
#include "grid/NumberText.h"
#include "grid/TaskPageControls.h"
#include "grid/TaskRowFigures.h"
#include "grid/control/GridStore.h"
#include "grid/control/GridValueHelpers.h"
#include "model/Iteration.h"
#include "model/Task.h"

#include <algorithm>
#include <cmath>

namespace km {
namespace {

constexpr float kTolerance = 0.0001f;

bool Differs(float a, float b) {
    return std::fabs(a - b) > kTolerance;
}

std::u16string Message(const char* templ, std::vector<MessageArg> args) {
    return FormatTranslatedMessageArgs("MessageBox", templ, args);
}

}  // namespace

std::u16string FormatDoneSumMessage(const std::u16string& text1, const std::u16string& date1,
                                    const std::u16string& text2, const std::u16string& date2) {
    return Message("Done Sum %1% for %2% is greater than Done Sum %3% for %4%.",
                   {text1, date1, text2, date2});
}

// Resets `out` first, so a false return leaves it at its defaults; `dayNumber` is 1-based. In XP
// the whole text is one done total. Otherwise the text is "X" or "X/Y", split at the first slash,
// and both parts must read as numbers.
bool DoneSumRow::ParseDoneSumCell(const std::u16string& text, int dayNumber, ParsedCell& out) const {
    out = ParsedCell();
    if (!task_)
        return false;
    if (IsXP())
        return ReadNumberText(text, out.done);
    const size_t slash = text.find(u'/');
    out.hasSlash = slash != std::u16string::npos;
    if (!ReadNumberText(out.hasSlash ? text.substr(0, slash) : text, out.done))
        return false;
    if (out.hasSlash)
        return ReadNumberText(text.substr(slash + 1), out.toDo);
    // Without a to-do the work left follows from the day before.
    const float before = dayNumber == 1 ? task_->estimation : task_->GetToDoAt(dayNumber - 1, -1);
    // The work left is worked out from the day before. With 8 left before and 3 done, the to-do is
    // 5. With nothing left before, a task issued on this day starts from its estimation; any other
    // task gets -done, which the clamp below turns into 0.
    if (before != 0.0f)
        out.toDo = before - out.done;
    else if (task_->IsIssuedOnDay(dayNumber))
        out.toDo = task_->estimation;
    else
        out.toDo = -out.done;
    // Also a negative zero (-0 of nothing done), which a file would show as "-0".
    if (!(out.toDo > 0.0f))
        out.toDo = 0.0f;
    return true;
}

// While the change request box is checked in the task grid, counting starts at the day of the
// picked change date as it stands, not yet validated (0 without an iteration). Otherwise it starts
// at the model's first counted day.
int DoneSumRow::EditedFirstCountedDay() const {
    if (inTaskGrid_ && controls_ && controls_->IsChangeRequestChecked()) {
        const Iteration* iteration = task_->GetIteration();
        Date picked = 0;
        return iteration ? iteration->GetDayIndex(SystemTimeToDateOut(controls_->GetChangeDate(), picked))
                         : 0;
    }
    return FirstCountedDay(*task_);
}

// `day` is a 0-based day index and `first` is the first shown day.
std::u16string DoneSumRow::DayText(int day, int first) const {
    if (day >= first)
        return grid_->GetItemText(gridRow_, ColumnOfDay(day, first));
    // A day left of the shown columns: the model's total as the grid would show it.
    return FormatNumber(DayRecordAt(*task_, day).done);
}

// Scans the editable days, from the later of the first counted and the first shown day up to the
// last passed day. Invalid cells and cells still as filled are skipped. An empty or unreadable
// cell counts as a change. XP compares the total done; otherwise it compares the done-during-day,
// and the to-do only when one was typed after a slash.
bool DoneSumRow::IsModified() {
    if (!task_ || !grid_)
        return false;
    const bool xp = IsXP();
    const int n = PassedDays();
    const int first = FirstVisibleDayIndex(settings_, n);
    for (int i = std::max(EditedFirstCountedDay(), first); i < n; ++i) {
        const int col = ColumnOfDay(i, first);
        if (!grid_->IsValid(gridRow_, col))
            continue;
        const std::u16string text = grid_->GetItemText(gridRow_, col);
        if (IsAsFilled(i, first, text))
            continue;
        ParsedCell cell;
        // ParseDoneSumCell takes a 1-based day number, hence i + 1.
        if (text.empty() || !ParseDoneSumCell(text, i + 1, cell))
            return true;
        const TaskDayRecord& record = DayRecordAt(*task_, i);
        if (xp ? Differs(record.done, cell.done)
               : Differs(record.doneDuringDay, cell.done) ||
                     (cell.hasSlash && Differs(record.todo, cell.toDo)))
            return true;
    }
    return false;
}

// Passes without an iteration and leaves `firstCounted` unchanged. The picked date must lie
// between the iteration start and the track date, both included. On success, counting starts at
// the picked day. The caller checks that `controls_` is set.
bool DoneSumRow::ValidateChangeDate(std::u16string& message, int& firstCounted) const {
    const Iteration* iteration = task_->GetIteration();
    if (!iteration)
        return true;
    Date picked = 0;
    SystemTimeToDateOut(controls_->GetChangeDate(), picked);
    const Date start = iteration->GetStartDate();
    const Date track = iteration->trackDate;
    if (CompareDateRefs(picked, start) < 0 || CompareDateRefs(picked, track) > 0) {
        const char* templ =
            IsXP() ? "Change Request Date should be between iteration start %1% and track date %2%."
                   : "Change Request Date should be between sprint start %1% and track date %2%.";
        message = Message(templ, {FormatShortDate(start, "%b %d, %Y"), FormatShortDate(track, "%b %d, %Y")});
        return false;
    }
    firstCounted = iteration->GetDayIndex(picked);
    return true;
}

// Builds a message only on failure and returns whether it is still empty, so `message` must be
// empty on entry; Validate clears it. In XP the cell must be a total from 0 to the estimate: with
// an estimate of 8, "9" fails. Otherwise a to-do after the slash is checked first ("3/" reports an
// empty to-do), then the done part.
bool DoneSumRow::ValidateDay(int day, int first, float estimate, std::u16string& message) const {
    const std::u16string text = grid_->GetItemText(gridRow_, ColumnOfDay(day, first));
    // Dates are formatted only for a message: most cells pass.
    auto date = [&] { return task_->GetIteration()->FormatWorkDay(day + 1); };
    float value = 0.0f;
    if (IsXP()) {
        if (!ReadNumberText(text, value))
            message = Message("Done Sum %1% for %2% does not match format XXX.XX", {text, date()});
        else if (value < 0.0f)
            message = Message("Done Sum %1% for %2% is negative", {text, date()});
        else if (value > estimate)
            message = Message("Done Sum %1% for %2% is greater than task estimation ", {text, date()}) +
                      FormatHours(estimate);
        return message.empty();
    }
    const size_t slash = text.find(u'/');
    if (slash != std::u16string::npos) {
        const std::u16string toDo = text.substr(slash + 1);
        if (toDo.empty())
            message = Message("To Do for %1% is empty", {date()});
        else if (!ReadNumberText(toDo, value))
            message = Message("To Do %1% for %2% does not match format XXX.XX", {toDo, date()});
        else if (value < 0.0f)
            message = Message("To do %1% for %2% is negative", {toDo, date()});
        if (!message.empty())
            return false;
    }
    // An empty done part, as in "/5", reads as 0 and passes.
    const std::u16string done = slash != std::u16string::npos ? text.substr(0, slash) : text;
    if (!ReadNumberText(done, value))
        message = Message(
            "Done Today %1% for %2% does not match format X or X/Y where X is done time "
            "and Y is todo time",
            {done, date()});
    else if (value < 0.0f)
        message = Message("Done Today %1% for %2% is negative", {done, date()});
    return message.empty();
}

// Used for XP only: no day's total may be below the day before. `later` carries over as the next
// step's `earlier`, so each cell is read once; only the first step reads its earlier day from the
// text.
bool DoneSumRow::ValidateIncreasingTotals(int firstCounted, std::u16string& message) const {
    const int n = PassedDays();
    const int first = FirstVisibleDayIndex(settings_, n);
    const bool lastDayOnly = IsLastDayOnlyMode(settings_);
    int start = std::max(firstCounted, first);
    // With only the last day shown, its total is checked against the day
    // before it, which only the model holds.
    if (lastDayOnly && start >= 1)
        --start;
    const Iteration* iteration = task_->GetIteration();
    float later = 0.0f;
    for (int i = start; i <= n - 2; ++i) {
        // The earlier day may lie left of the shown columns: focus the later one.
        SetFailingCell(gridRow_, ColumnOfDay(i >= first ? i : i + 1, first));
        float earlier = later;
        if (lastDayOnly)
            earlier = DayRecordAt(*task_, i).done;
        else if (i == start)
            ReadNumberText(DayText(i, first), earlier);
        // Reset, so a text that does not read counts as 0.
        later = 0.0f;
        ReadNumberText(DayText(i + 1, first), later);
        if (later < earlier) {
            message = FormatDoneSumMessage(DayText(i, first), iteration->FormatWorkDay(i + 1),
                                           DayText(i + 1, first), iteration->FormatWorkDay(i + 2));
            return false;
        }
    }
    return true;
}

// Clears any failing cell and passes when there is no task or grid; that early pass leaves
// `message` untouched. `controlId` and `controlIsEdit` tell the caller which control to focus: the
// change date while its check runs, the grid afterwards.
bool DoneSumRow::Validate(std::u16string& message, unsigned& controlId, bool& controlIsEdit) {
    SetFailingCell(-1, -1);
    if (!task_ || !grid_)
        return true;
    message.clear();
    const int n = PassedDays();
    int firstCounted = FirstCountedDay(*task_);
    if (inTaskGrid_ && controls_ && controls_->IsChangeRequestChecked()) {
        controlId = TaskPageControls::kChangeDateId;
        controlIsEdit = false;
        if (!ValidateChangeDate(message, firstCounted))
            return false;
    }
    controlId = kGridControlId;
    controlIsEdit = false;
    // The task grid checks against the estimate as typed in its edit box; elsewhere it uses the
    // model's estimate for all scope up to the last passed day.
    const float estimate = inTaskGrid_ && controls_ ? ReadLeadingNumber(controls_->GetEstimateText())
                                                    : task_->GetEstimateForScope(ScopeAll, -1, n);
    const int first = FirstVisibleDayIndex(settings_, n);
    for (int i = std::max(firstCounted, first); i < n; ++i) {
        // Marked before the check, so a failing day stays marked when the method returns.
        SetFailingCell(gridRow_, ColumnOfDay(i, first));
        if (!grid_->IsValid(gridRow_, ColumnOfDay(i, first)))
            continue;
        if (!ValidateDay(i, first, estimate, message))
            return false;
    }
    if (IsXP() && !ValidateIncreasingTotals(firstCounted, message))
        return false;
    SetFailingCell(-1, -1);
    return true;
}

}  // namespace km
