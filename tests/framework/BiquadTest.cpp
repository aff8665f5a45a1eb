/*
 * Checks the high-shelf, low-shelf and all-pass settings of fw::Biquad by evaluating the transfer
 * function from its coefficients: the gain at both band ends and at the corner, and the all-pass
 * phase at its frequency.
 */
#include "framework/dsp/Biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace
{
// Magnitude response in dB at a normalised frequency.
double responseDb(const fw::Biquad& f, double normalisedFreq)
{
    // z1 is z to the minus one on the unit circle, so 0.5 is the Nyquist frequency, and the
    // denominator's leading 1 takes the coefficients as already divided by a0.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * normalisedFreq);
    const std::complex<double> z2 = z1 * z1;
    const auto h = (f.b0() + f.b1() * z1 + f.b2() * z2) / (1.0 + f.a1() * z1 + f.a2() * z2);
    return 20.0 * std::log10(std::abs(h));
}
} // namespace

TEST(Biquad, HighShelfLeavesLowsAndShiftsHighs)
{
    for (const double gainDb : {-3.0, 3.0, 12.0})
    {
        fw::Biquad shelf;
        shelf.setHighShelf(4500.0 / 48000.0, gainDb, 0.7);
        EXPECT_NEAR(responseDb(shelf, 20.0 / 48000.0), 0.0, 0.01) << gainDb;
        EXPECT_NEAR(responseDb(shelf, 0.5), gainDb, 0.01) << gainDb;
        // In dB the corner sits at exactly half the shelf gain, for example 6 dB for the 12 dB
        // shelf.
        EXPECT_NEAR(responseDb(shelf, 4500.0 / 48000.0), gainDb / 2.0, 0.01) << gainDb; // half the gain at the corner
    }
}

TEST(Biquad, LowShelfShiftsLowsAndLeavesHighs)
{
    for (const double gainDb : {-9.0, 4.89, 12.0})
    {
        fw::Biquad shelf;
        shelf.setLowShelf(400.0 / 44100.0, gainDb, 0.7);
        // At 1e-6 of the sample rate the low shelf is already at its full gain.
        EXPECT_NEAR(responseDb(shelf, 1e-6), gainDb, 0.01) << gainDb;
        EXPECT_NEAR(responseDb(shelf, 0.5), 0.0, 0.01) << gainDb;
        EXPECT_NEAR(responseDb(shelf, 400.0 / 44100.0), gainDb / 2.0, 0.01) << gainDb;
    }
}

TEST(Biquad, AllPassKeepsMagnitudeAndTurnsHalfACycleAtItsFrequency)
{
    fw::Biquad allPass;
    allPass.setAllPass(1000.0 / 48000.0, 0.5);
    for (const double f : {0.001, 0.01, 1000.0 / 48000.0, 0.2, 0.45})
        EXPECT_NEAR(responseDb(allPass, f), 0.0, 1e-9) << f;
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * 1000.0 / 48000.0);
    const auto h = (allPass.b0() + allPass.b1() * z1 + allPass.b2() * z1 * z1)
                   / (1.0 + allPass.a1() * z1 + allPass.a2() * z1 * z1);
    EXPECT_NEAR(std::abs(std::arg(h)), std::numbers::pi, 1e-9);
    // a2 is the product of the two poles, which for a conjugate pair is their squared radius.
    EXPECT_LT(allPass.a2(), 1.0); // poles inside the unit circle
}
