#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/Dates.h"
#include "core/GuidText.h"
#include "core/TextEncoding.h"

using namespace km;

namespace {

Date Day(int y, int m, int d, int hour = 2) {
    return MakeUtcTime(y, m, d, hour, 0, 0);
}

SystemTime St(int y, int m, int d, int hour = 0) {
    SystemTime st;
    st.wYear = uint16_t(y);
    st.wMonth = uint16_t(m);
    st.wDay = uint16_t(d);
    st.wHour = uint16_t(hour);
    st.wMinute = 59;
    st.wDayOfWeek = 4;
    return st;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old, had_ = true;
        ::setenv(name, value, 1);
        ::tzset();
    }
    ~ScopedEnv() {
        had_ ? ::setenv(name_, old_.c_str(), 1) : ::unsetenv(name_);
        ::tzset();
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

}  // namespace

TEST(Dates, MakeUtcTimeMatchesKnownValuesAndRange) {
    EXPECT_EQ(0, MakeUtcTime(1970, 1, 1, 0, 0, 0));
    EXPECT_EQ(7200, Day(1970, 1, 1));
    EXPECT_EQ(1330912800, Day(2012, 3, 5));     // 2012-03-05 02:00 UTC
    EXPECT_EQ(32535136800, Day(3000, 12, 31));  // the last day supported
    EXPECT_EQ(-1, Day(1969, 12, 31));
    EXPECT_EQ(-1, Day(3001, 1, 1));
    EXPECT_EQ(Day(2013, 1, 1), Day(2012, 13, 1));  // fields carry over
    EXPECT_EQ(Day(2012, 3, 1), Day(2012, 2, 30));
}

TEST(Dates, SystemTimeConversionUsesOnlyTheCalendarDay) {
    Date d = SystemTimeToDate(St(2012, 2, 29, 17));
    EXPECT_EQ(Day(2012, 2, 29), d);
    Date out = 0;
    Date& same = SystemTimeToDateOut(St(2012, 2, 29, 17), out);
    EXPECT_EQ(&out, &same);
    EXPECT_EQ(d, out);
    EXPECT_EQ(-1, SystemTimeToDate(St(1969, 12, 31)));
    EXPECT_EQ(-1, SystemTimeToDate(St(3001, 1, 1)));

    SystemTime st = DateToSystemTime(d);
    EXPECT_EQ(2012, st.wYear);
    EXPECT_EQ(2, st.wMonth);
    EXPECT_EQ(29, st.wDay);
    EXPECT_EQ(2, st.wHour);
    EXPECT_EQ(2, st.wDayOfWeek);  // Wednesday
    EXPECT_EQ(0, st.wMinute + st.wSecond + st.wMilliseconds);
}

TEST(Dates, WeekdaysCountFromMonday) {
    EXPECT_EQ(0, DateToSystemTime(Day(2012, 3, 5)).wDayOfWeek);   // Monday
    EXPECT_EQ(5, DateToSystemTime(Day(2012, 3, 10)).wDayOfWeek);  // Saturday
    EXPECT_EQ(6, DateToSystemTime(Day(2012, 3, 11)).wDayOfWeek);  // Sunday
    EXPECT_EQ(3, DateToSystemTime(Day(1970, 1, 1)).wDayOfWeek);   // Thursday
    // Late in the UTC day still belongs to that day.
    EXPECT_EQ(11, DateToSystemTime(Day(2012, 3, 11, 23) + 3599).wDay);
}

TEST(Dates, ComparisonsGoByUtcDayWithOppositeSigns) {
    const Date a = Day(2011, 12, 31), b = Day(2012, 1, 1);
    EXPECT_EQ(1, CompareDates(a, b));  // year decides first
    EXPECT_EQ(-1, CompareDateRefs(a, b));
    EXPECT_GT(CompareDates(Day(2012, 3, 5), Day(2012, 3, 9)), 0);
    EXPECT_LT(CompareDateRefs(Day(2012, 3, 5), Day(2012, 3, 9)), 0);
    EXPECT_GT(CompareDates(Day(2012, 3, 5), Day(2012, 4, 1)), 0);
    // Same UTC day, hours apart.
    EXPECT_EQ(0, CompareDates(Day(2012, 3, 5, 0), Day(2012, 3, 5, 12) + 3599));
    EXPECT_EQ(0, CompareDateRefs(Day(2012, 3, 5, 23), Day(2012, 3, 5, 2)));
    // One second apart across midnight.
    EXPECT_EQ(1, CompareDates(Day(2012, 3, 5, 0) - 1, Day(2012, 3, 5, 0)));
}

TEST(Dates, StepsOfOneDayKeepTheHour) {
    Date d = Day(2012, 2, 28);
    EXPECT_EQ(Day(2012, 2, 29), d + kSecondsPerDay);
    EXPECT_EQ(Day(2012, 3, 1), d + 2 * kSecondsPerDay);
    EXPECT_EQ(Day(2012, 2, 27), d - kSecondsPerDay);
}

TEST(Dates, FormatShortDate) {
    const Date d = Day(2012, 3, 5);
    EXPECT_EQ(u"Mar 05", FormatShortDate(d));
    EXPECT_EQ(u"05 Mar 2012", FormatShortDate(d, "%d %b %Y"));
    EXPECT_EQ(u"Mar 05, 2012", FormatShortDate(d, "%b %d, %Y"));
    EXPECT_EQ(u"Monday 065 02:00", FormatShortDate(d, "%A %j %H:%M"));
    // Late in the UTC day: still the UTC date, whatever the local zone.
    EXPECT_EQ(u"Mar 05", FormatShortDate(Day(2012, 3, 5, 23)));
    EXPECT_EQ(std::u16string(127, u'x'), FormatShortDate(d, std::string(127, 'x').c_str()));
    EXPECT_EQ(u"", FormatShortDate(d, std::string(128, 'x').c_str()));
}

TEST(Dates, TodayIsTheLocalDayEvenWhereUtcIsStillYesterday) {
    ScopedEnv tz("TZ", "Asia/Tokyo");
    // 2012-03-04 15:30 UTC is 00:30 on March 5 in Tokyo.
    const int64_t justAfterMidnight = MakeUtcTime(2012, 3, 4, 15, 30, 0);
    EXPECT_EQ(Day(2012, 3, 5), LocalDayDate(justAfterMidnight));
    // Still March 4 in Tokyo one hour earlier.
    EXPECT_EQ(Day(2012, 3, 4), LocalDayDate(justAfterMidnight - 3600));
    // And today's date is some day at 02:00 UTC, no more than a day from UTC.
    Date today = TodayDate();
    EXPECT_EQ(2 * 3600, today % kSecondsPerDay);
    EXPECT_LE(std::llabs(today - static_cast<int64_t>(std::time(nullptr))), 2 * kSecondsPerDay);
}

TEST(Dates, HelpersIgnoreTheProcessLocale) {
    const Date d = Day(2012, 3, 5);
    const std::u16string beforeShort = FormatShortDate(d), beforeLong = FormatShortDate(d, "%A %d %B %Y");
    const uint8_t bytes[] = {0xAB, 0x01};
    ScopedEnv lc("LC_ALL", "de_DE.UTF-8");
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(nullptr, std::setlocale(LC_ALL, "")) << "the de_DE.UTF-8 locale is not installed (locales-all)";
    // The C library itself now speaks German...
    char probe[64];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ("1,5", probe);
    // ...but our texts stay the same.
    EXPECT_EQ(beforeShort, FormatShortDate(d));
    EXPECT_EQ(u"Monday 05 March 2012", beforeLong);
    EXPECT_EQ(beforeLong, FormatShortDate(d, "%A %d %B %Y"));
    EXPECT_EQ(Day(2012, 3, 5), SystemTimeToDate(DateToSystemTime(d)));
    EXPECT_EQ("ab01", BytesToHex(bytes, 2));
    std::string hex = "ab01";
    EXPECT_EQ(2, HexToBytes(hex.data()));
    EXPECT_EQ("{0123ABCD-00EF-4A5B-8C0D-001122AABBFF}",
              GuidToString(StringToGuid("{0123abcd-00ef-4a5b-8c0d-001122aabbff}")));
    EXPECT_EQ("\xC3\xA9", AnsiToUtf8("\xE9"));
    std::setlocale(LC_ALL, previous.c_str());
}

// A file or an undo image may hold any 64-bit date: every conversion gives
// a defined answer for the ends of the 64-bit and the 32-bit ranges (the
// sanitizer build stops at any overflow on the way).
TEST(Dates, EveryConversionTakesTheExtremeValues) {
    const Date edges[] = {INT64_MIN,       INT64_MIN + 1,           INT64_MAX, INT64_MAX - 1,
                          INT32_MIN,       int64_t{INT32_MIN} - 1,  INT32_MAX, int64_t{INT32_MAX} + 1,
                          UINT32_MAX,      int64_t{UINT32_MAX} + 1, -1,        0,
                          -kSecondsPerDay, kSecondsPerDay - 1};
    for (const Date date : edges) {
        SCOPED_TRACE(date);
        // The day number rounds down: what is left is a time of that day.
        const __int128 day = UtcDayNumber(date);
        const __int128 rest = __int128{date} - day * kSecondsPerDay;
        EXPECT_GE(rest, 0);
        EXPECT_LT(rest, kSecondsPerDay);
        // Whole days move the date, or hold it at the ends of the range.
        for (const int64_t days : {int64_t{1}, int64_t{-1}, int64_t{INT64_MAX}, int64_t{INT64_MIN}}) {
            const __int128 exact = __int128{date} + __int128{days} * kSecondsPerDay;
            const __int128 held = exact > INT64_MAX ? INT64_MAX : exact < INT64_MIN ? INT64_MIN : exact;
            EXPECT_TRUE(AddDays(date, days) == held) << days;
        }
        // The calendar fields are in their ranges, and where the C library
        // knows the day (its years fit an int), they are that day.
        const SystemTime st = DateToSystemTime(date);
        EXPECT_GE(st.wMonth, 1);
        EXPECT_LE(st.wMonth, 12);
        EXPECT_GE(st.wDay, 1);
        EXPECT_LE(st.wDay, 31);
        EXPECT_LE(st.wDayOfWeek, 6);
        const std::time_t t = static_cast<std::time_t>(date);
        std::tm utc{};
        if (gmtime_r(&t, &utc)) {
            EXPECT_EQ(uint16_t(utc.tm_year + 1900), st.wYear);
            EXPECT_EQ(utc.tm_mon + 1, st.wMonth);
            EXPECT_EQ(utc.tm_mday, st.wDay);
            EXPECT_EQ((utc.tm_wday + 6) % 7, st.wDayOfWeek);
            char expected[32];
            std::strftime(expected, sizeof expected, "%b %d %Y", &utc);
            EXPECT_EQ(Utf8ToWide(expected), FormatShortDate(date, "%b %d %Y"));
        } else {
            EXPECT_FALSE(FormatShortDate(date, "%b %d").empty());
        }
        // Comparisons go by the calendar day, with the signs each promises.
        EXPECT_EQ(0, CompareDates(date, date));
        EXPECT_EQ(0, CompareDateRefs(date, date));
        if (UtcDayNumber(date) != UtcDayNumber(INT64_MIN)) {
            EXPECT_GT(CompareDateRefs(date, INT64_MIN), 0);
            EXPECT_LT(CompareDates(date, INT64_MIN), 0);
        }
        if (UtcDayNumber(date) != UtcDayNumber(INT64_MAX)) {
            EXPECT_LT(CompareDateRefs(date, INT64_MAX), 0);
            EXPECT_GT(CompareDates(date, INT64_MAX), 0);
        }
        // A moment outside the calendar's range has no local day.
        const Date local = LocalDayDate(date);
        EXPECT_TRUE(local == -1 || (local >= 0 && local <= Day(3000, 12, 31))) << local;
    }
    EXPECT_EQ(-1, LocalDayDate(INT64_MIN));
    EXPECT_EQ(-1, LocalDayDate(INT64_MAX));
    EXPECT_EQ(u"Jan 19 2038", FormatShortDate(INT32_MAX, "%b %d %Y"));
    EXPECT_EQ(u"Dec 13 1901", FormatShortDate(INT32_MIN, "%b %d %Y"));

    // The way back from fields: ends of every field's type give -1 or a
    // date in the calendar's range.
    for (const int value : {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX}) {
        SCOPED_TRACE(value);
        for (int field = 0; field < 6; ++field) {
            int f[6] = {2012, 3, 5, 2, 0, 0};
            f[field] = value;
            const int64_t t = MakeUtcTime(f[0], f[1], f[2], f[3], f[4], f[5]);
            EXPECT_TRUE(t == -1 || (t >= 0 && t <= MakeUtcTime(3000, 12, 31, 23, 59, 59)))
                << field << " " << t;
        }
    }
    EXPECT_EQ(-1, SystemTimeToDate(St(65535, 65535, 65535)));
    EXPECT_EQ(-1, SystemTimeToDate(St(0, 0, 0)));
    Date out = 0;
    EXPECT_EQ(-1, SystemTimeToDateOut(St(65535, 1, 1), out));
}
