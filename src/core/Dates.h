#pragma once
// Calendar dates: seconds since 1970 at 02:00 UTC of the day they stand for.

#include <cstdint>
#include <string>

namespace km {

using Date = int64_t;

// The platform's SYSTEMTIME, with wDayOfWeek numbered Monday = 0.
struct SystemTime {
    uint16_t wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0;
    uint16_t wHour = 0, wMinute = 0, wSecond = 0, wMilliseconds = 0;
};

constexpr int64_t kSecondsPerDay = 86400;

// Any 64-bit value is a date a file may hold: every function here is
// defined for all of them (what lies beyond the calendar's range gives
// nonsense fields, never undefined behaviour).

// The UTC calendar day of a date: days since 1970-01-01, rounded down.
int64_t UtcDayNumber(Date date);
// date moved by whole days, held at the ends of the 64-bit range.
Date AddDays(Date date, int64_t days);

Date TodayDate();
// The local calendar day of a moment (seconds since 1970), at 02:00 UTC.
Date LocalDayDate(int64_t now);
// -1 outside 1970-01-01 .. 3000-12-31.
Date SystemTimeToDate(const SystemTime& st);
Date& SystemTimeToDateOut(const SystemTime& st, Date& out);
SystemTime DateToSystemTime(const Date& date);
// b minus a, field by field (positive: b is the later day).
int CompareDates(Date a, Date b);
// a minus b, field by field (positive: a is the later day).
int CompareDateRefs(const Date& a, const Date& b);
// strftime in UTC and the "C" locale; empty when longer than 127 characters.
std::u16string FormatShortDate(Date date, const char* format = "%b %d");

// A UTC calendar time to seconds, -1 outside the supported range.
int64_t MakeUtcTime(int year, int month, int day, int hour, int minute, int second);

}  // namespace km
