// The iteration's calendar: look-ups by date and day number, and the edits
// of the day lists that keep every per-day vector in step with them.

#include <algorithm>
#include <climits>

#include "model/Iteration.h"

namespace km {

namespace {

// Counts whole days from Date 0. For non-negative dates every moment of one day gives the same
// number, which is how InsertWorkDay and AddDaysFromList tell that two dates share a day.
int64_t DayNumber(Date date) {
    return date / kSecondsPerDay;
}

// True when a lies on a later calendar day than b.
bool IsLaterDay(Date a, Date b) {
    return CompareDates(b, a) > 0;
}

}  // namespace

Date Iteration::GetStartDate() const {
    if (workDay.empty() && noWorkDay.empty())
        return TodayDate();
    if (workDay.empty())
        return noWorkDay.front();
    if (noWorkDay.empty())
        return workDay.front();
    // InsertWorkDay keeps both lists in day order, so the fronts are the earliest entries; on a
    // shared day the work day is returned.
    return IsLaterDay(workDay.front(), noWorkDay.front()) ? noWorkDay.front() : workDay.front();
}

Date Iteration::GetEndDate() const {
    if (workDay.empty() && noWorkDay.empty())
        return TodayDate();
    if (workDay.empty())
        return noWorkDay.back();
    if (noWorkDay.empty())
        return workDay.back();
    // Ties again go to the work day.
    return IsLaterDay(noWorkDay.back(), workDay.back()) ? noWorkDay.back() : workDay.back();
}

Date Iteration::GetFirstBudgetDate() const {
    // With both lists empty, INT32_MAX is returned.
    Date first = INT32_MAX;
    for (const auto* list : {&workDay, &notTrackedDay}) {
        for (Date date : *list)
            first = std::min(first, date);
    }
    return first;
}

Date Iteration::GetLastBudgetDate() const {
    Date last = INT32_MIN;
    for (const auto* list : {&workDay, &notTrackedDay}) {
        for (Date date : *list)
            last = std::max(last, date);
    }
    return last;
}

// Counts work days up to and including the track date's day, stopping at the first later one; e.g.
// work days 3, 4 and 5 with trackDate on day 4 give 2.
int Iteration::GetPassedDayCount() const {
    int count = 0;
    for (Date date : workDay) {
        if (IsLaterDay(date, trackDate))
            break;
        ++count;
    }
    return count;
}

Date Iteration::GetFirstDayAfterTrackDate() const {
    for (Date date : workDay) {
        if (IsLaterDay(date, trackDate))
            return date;
    }
    return -1;
}

int Iteration::GetDayIndex(Date date) const {
    for (size_t i = 0; i < workDay.size(); ++i) {
        // The 0-based index of the first work day on or after date's day.
        if (!IsLaterDay(date, workDay[i]))
            return static_cast<int>(i);
    }
    return 0;
}

// -1 outside the first and last work day. Otherwise k counts the work days not later than date,
// which is the 1-based number of the nearest one on or before it: with work days 3, 5 and 7, day 6
// gives 2.
int Iteration::FindWorkDay(Date date) const {
    if (workDay.empty() || IsLaterDay(workDay.front(), date) || IsLaterDay(date, workDay.back()))
        return -1;
    int k = 0;
    while (k < static_cast<int>(workDay.size()) && !IsLaterDay(workDay[k], date))
        ++k;
    return k;
}

bool Iteration::GetWorkDayDate(int k, Date& date) const {
    if (k < 1 || k > static_cast<int>(workDay.size()))
        return false;
    date = workDay[k - 1];
    return true;
}

std::u16string Iteration::FormatWorkDay(int k) const {
    Date date = 0;
    return GetWorkDayDate(k, date) ? FormatShortDate(date, "%b %d") : std::u16string();
}

void Iteration::SetTrackDate(Date date) {
    MarkModified();
    trackDate = date;
    // Runs after the assignment so that it sees the passed-day count of the new date.
    ConformDayData();
}

namespace {

// A day inserted into a man-days vector repeats its earlier neighbour, or
// the later one at the front, or a whole man-day in an empty vector.
void InsertManDay(std::vector<float>& days, int position) {
    // 1-based, and one past the end appends; e.g. {0.5, 1} with position 2 becomes {0.5, 0.5, 1}.
    if (position < 1 || position > static_cast<int>(days.size()) + 1)
        return;
    float value = 1.0f;
    if (position > 1)
        value = days[position - 2];
    else if (!days.empty())
        value = days.front();
    days.insert(days.begin() + (position - 1), value);
}

void RemoveManDay(std::vector<float>& days, int position) {
    if (position >= 1 && position <= static_cast<int>(days.size()))
        days.erase(days.begin() + (position - 1));
}

}  // namespace

void Iteration::InsertWorkDay(Date date, std::vector<Date>& list) {
    MarkModified();
    const int64_t day = DayNumber(date);
    int position = 1;
    // Stops after every entry on the same or an earlier day, so the list stays in day order.
    while (position <= static_cast<int>(list.size()) && DayNumber(list[position - 1]) <= day)
        ++position;
    // Any time of day is stored as the middle of its day.
    const Date stored = day * kSecondsPerDay + kSecondsPerDay / 2;
    list.insert(list.begin() + (position - 1), stored);

    // Every per-day vector shifts at the same position, so later values
    // stay on their dates.
    if (&list == &workDay) {
        // Taken after the insert, so a new day on or before the track date counts as passed. Only
        // then do task records and passedDays shift, while man-days shift at any position.
        if (position <= GetPassedDayCount()) {
            for (auto& story : stories) {
                for (auto& task : story->tasks)
                    task->InsertDayRecord(position);
            }
            passedDays->InsertDay(position);
        }
        for (auto& resource : resources->resources)
            InsertManDay(resource->workDayManDays, position);
    } else if (&list == &notTrackedDay) {
        for (auto& resource : resources->resources)
            InsertManDay(resource->notTrackedManDays, position);
    }
    ConformDayData();
}

void Iteration::RemoveWorkDay(std::vector<Date>& list, int k) {
    MarkModified();
    if (k < 1 || k > static_cast<int>(list.size()))
        return;
    list.erase(list.begin() + (k - 1));
    if (&list == &workDay) {
        if (k <= GetPassedDayCount()) {
            for (auto& story : stories)
                story->RemoveDayRecord(k);
            passedDays->RemoveDay(k);
        }
        for (auto& resource : resources->resources)
            RemoveManDay(resource->workDayManDays, k);
    } else if (&list == &notTrackedDay) {
        for (auto& resource : resources->resources)
            RemoveManDay(resource->notTrackedManDays, k);
    }
    ConformDayData();
}

void Iteration::RemoveDaysNotInList(const std::vector<Date>& dates, std::vector<Date>& list) {
    // Walks backwards so that each removal leaves the indices still to visit unchanged; matching
    // is by exact Date, not by day.
    for (int k = static_cast<int>(list.size()); k >= 1; --k) {
        if (std::find(dates.begin(), dates.end(), list[k - 1]) == dates.end())
            RemoveWorkDay(list, k);
    }
}

void Iteration::AddDaysFromList(const std::vector<Date>& dates, std::vector<Date>& list) {
    for (Date date : dates) {
        // Presence is judged by day, so a date already present at another time is not added again.
        // Nor is a repeat within dates, once the first has been inserted.
        const bool present = std::any_of(list.begin(), list.end(), [date](Date existing) {
            return DayNumber(existing) == DayNumber(date);
        });
        if (!present)
            InsertWorkDay(date, list);
    }
}

}  // namespace km
