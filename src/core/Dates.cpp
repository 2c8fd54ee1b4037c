#include "core/Dates.h"

#include <locale.h>
#include <algorithm>
#include <climits>
#include <clocale>
#include <ctime>

#include "core/TextEncoding.h"

namespace km {

namespace {

constexpr int kDateHour = 2;
constexpr int kMinYear = 1970;
constexpr int kMaxYear = 3000;

int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    int64_t year;
    int month, day, weekdayFromMonday, hour, minute, second;
};

// Defined for every 64-bit value: a file may hold any date, and the day
// count of the earliest ones times a day's seconds passes the range.
Civil CivilFromTime(int64_t t) {
    const int64_t days = FloorDiv(t, kSecondsPerDay);
    int64_t secs = t % kSecondsPerDay;
    if (secs < 0)
        secs += kSecondsPerDay;
    Civil c{};
    c.hour = static_cast<int>(secs / 3600);
    c.minute = static_cast<int>(secs / 60 % 60);
    c.second = static_cast<int>(secs % 60);
    // 1970-01-01 was a Thursday: 3 when Monday is 0.
    c.weekdayFromMonday = static_cast<int>(days + 3 - FloorDiv(days + 3, 7) * 7);
    int64_t z = days + 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    c.year = yoe + era * 400 + (c.month <= 2);
    return c;
}

int Compare(Date a, Date b) {
    Civil x = CivilFromTime(a), y = CivilFromTime(b);
    if (x.year != y.year)
        return static_cast<int>(std::clamp<int64_t>(x.year - y.year, INT_MIN, INT_MAX));
    if (x.month != y.month)
        return x.month - y.month;
    return x.day - y.day;
}

locale_t CLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

}  // namespace

int64_t UtcDayNumber(Date date) {
    return FloorDiv(date, kSecondsPerDay);
}

Date AddDays(Date date, int64_t days) {
    int64_t seconds = 0;
    Date moved = 0;
    if (__builtin_mul_overflow(days, kSecondsPerDay, &seconds) ||
        __builtin_add_overflow(date, seconds, &moved))
        return days < 0 ? INT64_MIN : INT64_MAX;
    return moved;
}

int64_t MakeUtcTime(int year, int month, int day, int hour, int minute, int second) {
    // Out-of-range fields carry over as the platform's conversion does.
    int64_t m0 = static_cast<int64_t>(month) - 1;
    int64_t y = year + FloorDiv(m0, 12);
    int64_t m = m0 - FloorDiv(m0, 12) * 12 + 1;
    int64_t days = DaysFromCivil(y, m, 1) + day - 1;
    int64_t t = days * kSecondsPerDay + int64_t{hour} * 3600 + int64_t{minute} * 60 + second;
    const int64_t last = DaysFromCivil(kMaxYear + 1, 1, 1) * kSecondsPerDay - 1;
    if (t < 0 || t > last || y < kMinYear)
        return -1;
    return t;
}

Date LocalDayDate(int64_t now) {
    std::time_t t = static_cast<std::time_t>(now);
    std::tm local{};
    if (!localtime_r(&t, &local) || local.tm_year > kMaxYear - 1900 || local.tm_year < kMinYear - 1900)
        return -1;
    return MakeUtcTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, kDateHour, 0, 0);
}

Date TodayDate() {
    // Every new task is dated today, and a reader makes tens of thousands
    // within the same second: the date is worked out once per second.
    thread_local std::time_t second = -1;
    thread_local Date today = -1;
    const std::time_t now = std::time(nullptr);
    if (now != second) {
        today = LocalDayDate(static_cast<int64_t>(now));
        second = now;
    }
    return today;
}

Date SystemTimeToDate(const SystemTime& st) {
    return MakeUtcTime(st.wYear, st.wMonth, st.wDay, kDateHour, 0, 0);
}

Date& SystemTimeToDateOut(const SystemTime& st, Date& out) {
    out = SystemTimeToDate(st);
    return out;
}

SystemTime DateToSystemTime(const Date& date) {
    Civil c = CivilFromTime(date);
    SystemTime st;
    st.wYear = static_cast<uint16_t>(c.year);
    st.wMonth = static_cast<uint16_t>(c.month);
    st.wDay = static_cast<uint16_t>(c.day);
    st.wDayOfWeek = static_cast<uint16_t>(c.weekdayFromMonday);
    st.wHour = kDateHour;
    return st;
}

int CompareDates(Date a, Date b) {
    return Compare(b, a);
}

int CompareDateRefs(const Date& a, const Date& b) {
    return Compare(a, b);
}

std::u16string FormatShortDate(Date date, const char* format) {
    Civil c = CivilFromTime(date);
    std::tm tm{};
    // Years beyond an int's (dates some 2^31 years away) are held at its ends.
    tm.tm_year = static_cast<int>(std::clamp<int64_t>(c.year - 1900, INT_MIN, INT_MAX - 1900));
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    tm.tm_wday = (c.weekdayFromMonday + 1) % 7;
    tm.tm_zone = "GMT";
    tm.tm_yday = static_cast<int>(FloorDiv(date, kSecondsPerDay) - DaysFromCivil(c.year, 1, 1));
    char buffer[128];
    // English names and C digits whatever locale the process runs under.
    size_t n = strftime_l(buffer, sizeof buffer, format, &tm, CLocale());
    return Utf8ToWide(std::string_view(buffer, n));
}

}  // namespace km
