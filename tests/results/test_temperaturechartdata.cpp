/*
 * Checks how setRegularInterval sets the regular-recording timer on the shared
 * TemperatureChartData instance, one parameter case at a time. Each case first sets 30 minutes, so
 * a case that stops the timer shows as inactive. The stored interval must equal the minutes given.
 * Zero or negative minutes stop the timer. Larger values run it with the period capped at
 * kLongestPeriodMs: 35791 × 60000 = 2147460000 ms still fits an int, and 35792 minutes would not.
 */
#include "results/temperaturechartdata.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct IntervalCase {
    const char *name;
    int minutes;
    bool active;
    // Read only when active is true; stopped cases leave it 0 and the test skips the check.
    int periodMs;  // when active
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const IntervalCase &c, std::ostream *os)
{
    *os << c.name;
}

class RegularInterval : public ::testing::TestWithParam<IntervalCase>
{
};

// The longest period a timer holds, in whole minutes: 35791 minutes.
constexpr int kLongestPeriodMs = 35791 * 60000;

TEST_P(RegularInterval, timerRunsWithThePeriodInMilliseconds)
{
    const IntervalCase &c = GetParam();
    TemperatureChartData *store = TemperatureChartData::GetInstance();
    store->setRegularInterval(30);  // running before, so a stop shows

    store->setRegularInterval(c.minutes);

    EXPECT_EQ(store->regularInterval(), c.minutes);
    EXPECT_EQ(store->regularTimerActive(), c.active);
    if (c.active) {
        EXPECT_EQ(store->regularTimerMs(), c.periodMs);
    }
}

// The name lambda turns each case's name into its test suffix, such as
// Minutes/RegularInterval.timerRunsWithThePeriodInMilliseconds/zeroStops.
INSTANTIATE_TEST_SUITE_P(
    Minutes, RegularInterval,
    ::testing::Values(IntervalCase{"default", 30, true, 30 * 60000},
                      IntervalCase{"oneMinute", 1, true, 60000},
                      IntervalCase{"zeroStops", 0, false, 0},
                      IntervalCase{"negativeStops", -5, false, 0},
                      IntervalCase{"longestThatFits", 35791, true, kLongestPeriodMs},
                      // These overflowed an int: no timer at all, or one
                      // firing every 12.7 s.
                      IntervalCase{"pastTheIntRange", 40000, true, kLongestPeriodMs},
                      IntervalCase{"wrapsToSeconds", 71583, true, kLongestPeriodMs},
                      IntervalCase{"largestInt", 2147483647, true, kLongestPeriodMs}),
    [](const ::testing::TestParamInfo<IntervalCase> &info) { return std::string(info.param.name); });

}  // namespace
