/*
 * Checks that FilterSubtitle joins one phrase per active filter with "; " in the order work type,
 * work status, last day, and gives an empty string when none is active (work type -1, status 0,
 * lastDayOnly false). It also checks that ChartWorkTypeName gives the all-types label for -1.
 */
#include "sheets/ExportSubtitles.h"

#include "model/WorkTypeList.h"
#include "shell/document/ShellDocument.h"

#include <gtest/gtest.h>

namespace km {
namespace {

// A ShellDocument whose open override just succeeds; the test sets only its three filter fields.
struct FilterDocument : ShellDocument {
    bool OnOpenDocument(const std::u16string&) override { return true; }
};

TEST(ExportSubtitles, FilterSubtitleNamesEachActiveFilter) {
    WorkTypeList types;
    types.Add(WorkType{"Coding"}, 7);
    struct Case {
        int workType;
        int status;
        bool lastDay;
        std::u16string expected;
    };
    const Case cases[] = {
        {-1, 0, false, u""},
        {7, 2, true, u"Work Type: Coding; Work Status: Done; Last Day only"},
        {-1, 0, true, u"Last Day only"},
        {-1, 1, false, u"Work Status: To Do"},
        {7, 0, false, u"Work Type: Coding"},
    };
    for (const Case& c : cases) {
        FilterDocument document;
        document.workTypeFilter = c.workType;
        document.workStatusFilter = c.status;
        document.lastDayOnly = c.lastDay;
        EXPECT_EQ(FilterSubtitle(document, types), c.expected);
    }
    EXPECT_EQ(ChartWorkTypeName(-1, types), u"----ALL----");
    EXPECT_EQ(ChartWorkTypeName(7, types), u"Coding");
}

}  // namespace
}  // namespace km
