#include "dormant/DelayLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

TEST(DelayLine, ModeLineGivesItsInputBackAfterItsPeriod)
{
    DelayLine line;
    line.setSampleRate(1000.0, 100.0); // 100 samples
    line.setPeriodMs(7.0);
    ASSERT_EQ(line.delaySamples, 7);
    std::vector<double> out;
    for (int i = 0; i < 20; ++i)
        out.push_back(line.step(i == 3 ? 1.0 : 0.0));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(out[static_cast<std::size_t>(i)], i == 10 ? 1.0 : 0.0) << i;

    // Periods are whole samples within 1 .. length - 1.
    line.setPeriodMs(0.0001);
    EXPECT_EQ(line.delaySamples, 1);
    line.setPeriodMs(1e12);
    EXPECT_EQ(line.delaySamples, 99);
}

TEST(DelayLine, InterpolatedReadLagsTheWriteByTheDelay)
{
    DelayLine history;
    history.setSampleRate(44100.0, 1000.0);
    for (int i = 0; i < 1000; ++i)
        history.write(i);
    std::vector<double> out(4);
    history.readInterpolated(0.0112, out.data(), 4); // 493.92 samples behind the last four written
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(out[static_cast<std::size_t>(k)], 996 + k - 493.92, 1e-9);

    // A read that starts a hair before the buffer's start wraps to its first sample
    // instead of one past its end.
    DelayLine small;
    small.setSampleRate(1000.0, 10.0); // 10 samples
    for (const double v : {1.0, 2.0, 3.0, 4.0})
        small.write(v);
    small.readInterpolated(1e-19, out.data(), 4);
    EXPECT_EQ(out, (std::vector<double>{1.0, 2.0, 3.0, 4.0}));
}

// A delay whose product with the rate overflows (1e305 s) made the read position NaN and
// the index run out of the buffer. The delay is clamped first: the read stays inside the
// buffer and gives its values.
TEST(DelayLine, AnAbsurdDelayStillReadsInsideTheBuffer)
{
    DelayLine history;
    history.setSampleRate(1000.0, 100.0); // 100 samples
    for (int i = 0; i < 150; ++i)
        history.write(i % 100);
    std::vector<double> out(300, -1.0);
    for (const double delay : {1e305, 1e300, std::numeric_limits<double>::max()})
    {
        history.readInterpolated(delay, out.data(), static_cast<int>(out.size()));
        for (const double v : out)
        {
            ASSERT_TRUE(std::isfinite(v)) << delay;
            ASSERT_GE(v, 0.0) << delay;
            ASSERT_LE(v, 99.0) << delay;
        }
    }
}
