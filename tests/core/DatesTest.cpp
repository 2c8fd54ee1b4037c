#include <gtest/gtest.h>

#include <clocale>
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
