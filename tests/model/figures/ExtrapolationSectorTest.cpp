#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "model/figures/ExtrapolationSector.h"

namespace km {
namespace {

TEST(ExtrapolationSectorTest, SampleOneTwoThree) {
    // m = 2, s = sqrt((1 + 0 + 1) / 2) = 1, bound = 2 + 6.314 / sqrt(3).
    const std::vector<double> sample{1, 2, 3};
    EXPECT_DOUBLE_EQ(StdDeviation(sample), 1.0);
    const double bound = 2.0 + 6.314 / std::sqrt(3.0);
    EXPECT_DOUBLE_EQ(UpperConfidenceBound(sample), bound);
    EXPECT_NEAR(UpperConfidenceBound(sample), 5.64539, 1e-5);
    EXPECT_DOUBLE_EQ(RelativeMarginPercent(sample), (bound - 2.0) * 100.0 / 2.0);
    EXPECT_NEAR(RelativeMarginPercent(sample), 182.269, 1e-3);
    EXPECT_EQ(TruncateMarginPercent(RelativeMarginPercent(sample)), 182);
}

TEST(ExtrapolationSectorTest, DegenerateSamples) {
    // Equal values: no spread, bound = mean, margin 0.
    const std::vector<double> equal{2.5, 2.5, 2.5, 2.5};
    EXPECT_EQ(StdDeviation(equal), 0.0);
    EXPECT_EQ(UpperConfidenceBound(equal), 2.5);
    EXPECT_EQ(RelativeMarginPercent(equal), 0.0);
    // Mean 0: margin 0 whatever the spread.
    EXPECT_EQ(RelativeMarginPercent({-3, 0, 3}), 0.0);
    // Empty, one and two values: no t table position; the bound is the mean
    // and the margin 0. One value has no sample deviation.
    EXPECT_EQ(StdDeviation({}), 0.0);
    EXPECT_EQ(UpperConfidenceBound({}), 0.0);
    EXPECT_EQ(RelativeMarginPercent({}), 0.0);
    EXPECT_EQ(StdDeviation({4}), 0.0);
    EXPECT_EQ(UpperConfidenceBound({4}), 4.0);
    EXPECT_EQ(RelativeMarginPercent({4}), 0.0);
    EXPECT_DOUBLE_EQ(StdDeviation({1, 3}), std::sqrt(2.0));
    EXPECT_EQ(UpperConfidenceBound({1, 3}), 2.0);
    EXPECT_EQ(RelativeMarginPercent({1, 3}), 0.0);
}

TEST(ExtrapolationSectorTest, TablePositionByCount) {
    // The t value a sample used, recovered from its bound: n - 3 indexes the
    // table; from 39 values on the normal quantile.
    const struct {
        int count;
        double t;
    } cases[] = {{3, 6.314},  {4, 2.920},  {32, 1.697}, {33, 1.684},
                 {38, 1.658}, {39, 1.645}, {40, 1.645}, {200, 1.645}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<double> sample;
        for (int i = 0; i < c.count; ++i)
            sample.push_back(i % 2 == 0 ? 1.0 : 4.0);
        double mean = 0;
        for (double v : sample)
            mean += v;
        mean /= c.count;
        const double t = (UpperConfidenceBound(sample) - mean) * std::sqrt(static_cast<double>(c.count)) /
                         StdDeviation(sample);
        EXPECT_NEAR(t, c.t, 1e-12);
    }
}

TEST(ExtrapolationSectorTest, MarginTruncatedWithinInt) {
    // A mean close to 0 makes the margin huge; the percent stays an int.
    const std::vector<double> sample{-1.0, 1.0, 1e-12};
    EXPECT_GT(RelativeMarginPercent(sample), static_cast<double>(INT_MAX));
    EXPECT_EQ(TruncateMarginPercent(RelativeMarginPercent(sample)), INT_MAX);
    EXPECT_EQ(TruncateMarginPercent(-1e30), INT_MIN);
    EXPECT_EQ(TruncateMarginPercent(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(TruncateMarginPercent(-12.9), -12);
}

}  // namespace
}  // namespace km
