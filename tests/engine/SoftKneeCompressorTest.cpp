/*
 * Checks the compressor's static gain law against hand-worked decibel values, the separate
 * threshold and knee that apply to negative samples, the hard-knee case, and how process shifts
 * samples and records the smallest gain it applied.
 */
#include "engine/SoftKneeCompressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
double gainDb(const SoftKneeCompressor& c, double x)
{
    return 20.0 * std::log10(c.computeGain(x));
}

double amplitude(double dB)
{
    return std::pow(10.0, dB / 20.0);
}
} // namespace

TEST(SoftKneeCompressor, GainLawAboveInsideAndBelowTheKnee)
{
    SoftKneeCompressor c;
    c.setRatio(4.0);
    c.setPositiveThreshold(-12.0);
    c.setPositiveKnee(6.0);
    // 0.5 is -6.02 dB, which is 5.98 dB over the threshold; at ratio 4, three quarters of that
    // overshoot is removed.
    EXPECT_NEAR(gainDb(c, 0.5), (-12.0 + 6.0206) * 0.75, 1e-4); // above the knee
    EXPECT_NEAR(c.computeGain(0.5), 0.5967, 1e-4);
    // At the threshold, halfway into a 6 dB knee, the knee curve gives -0.75 x 3^2 / 12 = -0.5625
    // dB.
    EXPECT_NEAR(gainDb(c, amplitude(-12.0)), -0.5625, 1e-9);     // at the threshold, in the knee
    EXPECT_EQ(c.computeGain(amplitude(-20.0)), 1.0);              // below the knee
    EXPECT_EQ(c.computeGain(0.0), 1.0);                           // silence sits at -180 dB
}

TEST(SoftKneeCompressor, NegativeSamplesUseTheirOwnThresholdAndKnee)
{
    SoftKneeCompressor c;
    c.setRatio(2.0);
    c.setPositiveThreshold(-30.0);
    // Negative threshold 0 dB, knee 6 dB: -0.5 (-6 dB) is untouched, +0.5 is compressed.
    EXPECT_EQ(c.computeGain(-0.5), 1.0);
    EXPECT_LT(c.computeGain(0.5), 1.0);
    // A magnitude of +1 dB lies 4 dB into a knee that starts at -3 dB; at ratio 2 the reduction is
    // -0.5 x 4^2 / 12.
    EXPECT_NEAR(gainDb(c, -amplitude(1.0)), -0.5 * 4.0 * 4.0 / 12.0, 1e-9); // inside the negative knee
    c.setNegativeThreshold(-30.0);
    EXPECT_NEAR(c.computeGain(-0.5), c.computeGain(0.5), 1e-15);
}

TEST(SoftKneeCompressor, ZeroKneeIsAHardKnee)
{
    SoftKneeCompressor c;
    c.setRatio(4.0);
    c.setPositiveThreshold(-10.0);
    c.setPositiveKnee(0.0);
    EXPECT_EQ(c.computeGain(amplitude(-10.5)), 1.0);
    EXPECT_NEAR(gainDb(c, amplitude(-4.0)), -6.0 * 0.75, 1e-9);
}

TEST(SoftKneeCompressor, ProcessRemovesTheOffsetAndTracksTheSmallestGain)
{
    SoftKneeCompressor c;
    c.setRatio(4.0);
    c.setPositiveThreshold(-12.0);
    std::vector<double> zeros(8, 0.0);
    c.process(zeros.data(), 8);
    // Each sample has 1e-10 subtracted before its gain is found; zeros stay at unity gain, so the
    // minimum remains 1.
    for (const double v : zeros)
        EXPECT_EQ(v, -1e-10);
    EXPECT_EQ(c.getMinGain(), 1.0);

    std::vector<double> block = {0.1, 0.5, 0.2};
    c.process(block.data(), 3);
    EXPECT_NEAR(block[1], (0.5 - 1e-10) * c.computeGain(0.5 - 1e-10), 1e-15);
    EXPECT_NEAR(c.getMinGain(), c.computeGain(0.5 - 1e-10), 1e-15);
}
