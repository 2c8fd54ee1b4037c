#include "model/Task.h"

#include <algorithm>

#include "core/NumberFormat.h"
#include "core/TextEncoding.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"

namespace km {

Task::Task() {
    Reset();
}

// Leaves id default-constructed; the caller is expected to assign the GUID afterwards.
Task::Task(WithoutGuid) {
    ResetValues();
}

// Reset draws the GUID first; start day 0 here differs from the default of 1.
Task::Task(int32_t number, const std::string& taskName, float initialEstimate) {
    Reset();
    no = number;
    change = false;
    workType = 1;
    changeDate = TodayDate();
    name = taskName;
    estimation = initialEstimate;
    startDay = 0;
}

void Task::Reset() {
    ResetValues();
    id = NewGuid();
}

void Task::ResetValues() {
    no = 0;
    change = false;
    workType = 1;
    syncStatus = SyncNew;
    changeDate = TodayDate();
    estimation = 0.0f;
    startDay = 1;
    days.clear();
    name.clear();
    description.clear();
    // GetShareFactor and SetStory index both slots with at(), which throws if fewer than two
    // exist.
    assignedTo.assign(2, std::string());
}

Iteration* Task::GetIteration() const {
    return owner ? owner->owner : nullptr;
}

Project* Task::GetProject() const {
    Iteration* iteration = GetIteration();
    return iteration ? iteration->owner : nullptr;
}

bool Task::IsXP() const {
    Project* project = GetProject();
    return project && project->IsXP();
}

int Task::GetPassedDayCount() const {
    Iteration* iteration = GetIteration();
    return iteration ? iteration->GetPassedDayCount() : 0;
}

bool Task::MatchesScope(ScopeKind scope) const {
    switch (scope) {
        case ScopeInitial: return !change;
        case ScopeChanges: return change;
        default: return true;
    }
}

Date Task::WorkDayDate(int day, bool& known) const {
    Date date = 0;
    Iteration* iteration = GetIteration();
    known = iteration && iteration->GetWorkDayDate(day, date);
    return date;
}

// A task not flagged as a change counts from the start; a change counts only by how CompareDates
// orders its changeDate against date.
bool Task::IsIssuedBy(Date date) const {
    return !change || CompareDates(changeDate, date) >= 0;
}

bool Task::IsIssuedOnDay(int day) const {
    if (!change)
        return true;
    bool known = false;
    Date date = WorkDayDate(day, known);
    // An unknown date (no iteration, or a day the calendar lacks) makes a change task not issued.
    return known && IsIssuedBy(date);
}

// SCRUM records 1, 2, 0.5 done during days 1 to 3 give 3.5 at day 3; XP cumulative records 1, 3,
// 3.5 give the same 3.5 by reading day 3 directly.
float Task::DoneUpTo(int day) const {
    if (day <= 0 || day > static_cast<int>(days.size()))
        return 0.0f;
    if (IsXP())
        return days[day - 1].done;
    float sum = 0.0f;
    for (int i = 0; i < day; ++i)
        sum += days[i].doneDuringDay;
    return sum;
}

float Task::GetDoneSum(ScopeKind scope, int32_t type, int day) const {
    if (!MatchesWorkType(type) || !MatchesScope(scope))
        return 0.0f;
    return DoneUpTo(day);
}

float Task::GetEstimateForScope(ScopeKind scope, int32_t type, int day) const {
    if (!MatchesWorkType(type) || !MatchesScope(scope) || day < 0)
        return 0.0f;
    if (day == 0)
        return estimation;
    if (!IsIssuedOnDay(day))
        return 0.0f;
    if (IsXP() || days.empty())
        return estimation;
    if (day > static_cast<int>(days.size()))
        return 0.0f;
    return DoneUpTo(day) + days[day - 1].todo;
}

float Task::GetToDoAt(int day, int32_t type) const {
    if (!MatchesWorkType(type) || day < 0)
        return 0.0f;
    if (day == 0)
        return estimation;
    if (!IsIssuedOnDay(day) || day > static_cast<int>(days.size()))
        return 0.0f;
    const TaskDayRecord& record = days[day - 1];
    // XP: estimate 8 with 3 done cumulatively leaves 5.
    return IsXP() ? estimation - record.done : record.todo;
}

float Task::GetDoneOnDay(int day) const {
    if (day <= 0 || day > static_cast<int>(days.size()))
        return 0.0f;
    if (!IsXP())
        return days[day - 1].doneDuringDay;
    // XP cumulative done 1 then 3 yields 2 for day 2.
    return day == 1 ? days[0].done : days[day - 1].done - days[day - 2].done;
}

bool Task::IsDone() const {
    if (days.empty())
        return false;
    return IsXP() ? days.back().done == estimation : days.back().todo == 0.0f;
}

// Padding runs before trimming, so results can end narrower than five characters, e.g. 2.5 becomes
// "2.500" and then "2.5", and 12 becomes "12".
std::u16string Task::FormatEstimate(int day) const {
    // "%5.3f" in the "C" locale, whatever locale the application runs in.
    std::string text = FixedText(GetEstimateForScope(ScopeAll, -1, day), 3);
    if (text.size() < 5)
        text.insert(0, 5 - text.size(), ' ');
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return Utf8ToWide(text);
}

std::u16string Task::GetDisplayText() const {
    return Utf8ToWide(std::to_string(no) + ": " + name);
}

void Task::CopyValuesTo(Task& target) const {
    target.owner = owner;
    target.no = no;
    target.workType = workType;
    target.change = change;
    target.changeDate = changeDate;
    target.startDay = startDay;
    target.name = name;
    target.description = description;
    target.estimation = estimation;
    target.days = days;
    target.isNew = isNew;
    target.syncStatus = syncStatus;
    target.assignedTo = assignedTo;
    // A synchronized source yields a modified target; a new source stays new.
    target.MarkModified();
}

void Task::SetStory(Story* story, bool moving) {
    if (moving && owner && owner != story && story) {
        // A task dropped on another story starts over there: fresh records,
        // initial scope, and the people who already work on that story.
        for (int slot = 0; slot < 2; ++slot) {
            std::string common;
            if (!story->GetCommonAssignee(common, slot, workType))
                common.clear();
            assignedTo.at(slot) = common;
        }
        // With the list emptied, FillRecord seeds every passed day from the estimate with nothing
        // done; without an iteration, no records are made.
        days.clear();
        ResizeDays(story->owner ? story->owner->GetPassedDayCount() : 0);
        change = false;
        changeDate = TodayDate();
    }
    owner = story;
    MarkModified();
}

TaskDayRecord Task::FillRecord() const {
    if (days.empty())
        return {0.0f, 0.0f, estimation};
    return days.back();
}

void Task::ResizeDays(int count) {
    // Growing repeats the last record unchanged; shrinking drops from the end; a negative count
    // means zero.
    days.resize(static_cast<size_t>(std::max(count, 0)), FillRecord());
    MarkModified();
}

void Task::ResizeDaysKeepingDone(int count) {
    count = std::max(count, 0);
    // Returning early keeps an unchanged task from being marked modified.
    if (count == static_cast<int>(days.size()))
        return;
    TaskDayRecord fill = FillRecord();
    if (!IsXP())
        fill.doneDuringDay = 0.0f;
    days.resize(static_cast<size_t>(count), fill);
    MarkModified();
}

void Task::ResetDaysFrom(const Task& source, int count) {
    TaskDayRecord fill{0.0f, 0.0f, estimation};
    if (!source.days.empty()) {
        fill = source.days.back();
        // This task's own XP state decides, not the source's.
        if (!IsXP())
            fill.doneDuringDay = 0.0f;
    }
    days.assign(static_cast<size_t>(std::max(count, 0)), fill);
    MarkModified();
}

void Task::InsertDayRecord(int day) {
    if (day < 1)
        return;
    TaskDayRecord record{0.0f, 0.0f, estimation};
    if (day > 1)
        record = day - 1 <= static_cast<int>(days.size()) ? days[day - 2] : FillRecord();
    // The new day carries the state forward with nothing done during it, so
    // SCRUM work of the neighbouring day is not counted twice.
    record.doneDuringDay = 0.0f;
    if (day - 1 <= static_cast<int>(days.size()))
        days.insert(days.begin() + (day - 1), record);
    else
        days.push_back(record);
    MarkModified();
}

void Task::RemoveDayRecord(int day) {
    if (day >= 1 && day <= static_cast<int>(days.size()))
        days.erase(days.begin() + (day - 1));
    // Marks modified even when the day is out of range.
    MarkModified();
}

void Task::ResetTodo() {
    for (const TaskDayRecord& record : days) {
        if (record.todo != 0.0f || record.doneDuringDay != 0.0f)
            return;
    }
    for (TaskDayRecord& record : days)
        record.todo = estimation;
    MarkModified();
}

float Task::GetShareFactor(const std::string& assignee) const {
    const std::string& a = assignedTo.at(0);
    const std::string& b = assignedTo.at(1);
    if (assignee.empty())
        return (a.empty() && b.empty()) ? 1.0f : 0.0f;
    if (a != assignee && b != assignee)
        return 0.0f;
    // A lone name, a slot holding a single space, or the same name in both slots gets the full
    // share. Two different names, such as A and B asked for A, get 0.5 each.
    if (a.empty() || b.empty() || a == " " || b == " " || (a == assignee && b == assignee))
        return 1.0f;
    return 0.5f;
}

float Task::GetAssignedDone(const std::string& assignee) const {
    float share = GetShareFactor(assignee);
    return share == 0.0f ? 0.0f : share * DoneUpTo(GetPassedDayCount());
}

float Task::GetAssignedToDo(const std::string& assignee) const {
    float share = GetShareFactor(assignee);
    if (share == 0.0f)
        return 0.0f;
    int n = GetPassedDayCount();
    if (n == 0)
        return share * estimation;
    // Mirrors GetToDoAt at the last passed day, without a work-type filter.
    if (!IsIssuedOnDay(n) || n > static_cast<int>(days.size()))
        return 0.0f;
    const TaskDayRecord& record = days[n - 1];
    return share * (IsXP() ? estimation - record.done : record.todo);
}

float Task::GetAssignedDoneOnLastDay(const std::string& assignee) const {
    float share = GetShareFactor(assignee);
    return share == 0.0f ? 0.0f : share * GetDoneOnDay(GetPassedDayCount());
}

void Task::CollectAssigneeNames(std::vector<std::string>& names) const {
    for (const std::string& assignee : assignedTo) {
        // Keeps first-seen order; a slot holding a single space is collected, since only empty
        // names are skipped.
        if (!assignee.empty() && std::find(names.begin(), names.end(), assignee) == names.end())
            names.push_back(assignee);
    }
}

}  // namespace km
