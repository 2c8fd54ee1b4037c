#pragma once
// Which passed work days the day columns of a time-reporting grid show:
// all of them, or only the last one when the document asks for the last
// day only. Day i (from 0) goes to value column i - first visible day.

namespace km {

class GridDocumentSettings;

// False without settings: every passed day is shown.
bool IsLastDayOnlyMode(const GridDocumentSettings* settings);
// n - 1 in last-day-only mode when n is at least 1, else 0.
int FirstVisibleDayIndex(const GridDocumentSettings* settings, int passedDayCount);
// The number of value columns: n, or at most 1 in last-day-only mode.
int ShownDayCount(const GridDocumentSettings* settings, int passedDayCount);

}  // namespace km
