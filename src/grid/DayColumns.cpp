/*
 * Maps the passed-day count to the window of day columns that is shown, reading the document's
 * last-day-only setting when settings are given.
 */
#include "grid/DayColumns.h"

#include "grid/GridDocumentSettings.h"

namespace km {

bool IsLastDayOnlyMode(const GridDocumentSettings* settings) {
    return settings && settings->IsLastDayOnlyMode();
}

int FirstVisibleDayIndex(const GridDocumentSettings* settings, int passedDayCount) {
    return IsLastDayOnlyMode(settings) && passedDayCount >= 1 ? passedDayCount - 1 : 0;
}

int ShownDayCount(const GridDocumentSettings* settings, int passedDayCount) {
    // A negative count shows nothing. Zero passed days shows no column in either mode.
    if (passedDayCount < 0)
        return 0;
    return IsLastDayOnlyMode(settings) && passedDayCount >= 1 ? 1 : passedDayCount;
}

}  // namespace km
