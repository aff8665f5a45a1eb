/*
 * Designs coefficients: each setter checks the frequency with designable, gets cos and sin of 2π·f
 * from angleOf, derives alpha from q or the shelf slope, and hands six raw coefficients to set,
 * which divides them by a0. An out-of-range frequency returns early, keeping the previous
 * coefficients.
 */
#include "framework/dsp/Biquad.h"

#include <cmath>
#include <numbers>

namespace fw
{
namespace
{
bool designable(double normalisedFreq) noexcept
{
    // Open interval from 0 to half the rate: DC, Nyquist and negative values are rejected.
    return normalisedFreq > 0.0 && normalisedFreq < 0.5;
}

struct Angle
{
    double cosW0, sinW0;
};

Angle angleOf(double normalisedFreq) noexcept
{
    const double w0 = 2.0 * std::numbers::pi * normalisedFreq;
    return {std::cos(w0), std::sin(w0)};
}
} // namespace

void Biquad::set(double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    // Dividing everything by a0 makes the leading denominator term 1, which is why no mA0 is
    // stored.
    mB0 = b0 / a0;
    mB1 = b1 / a0;
    mB2 = b2 / a0;
    mA1 = a1 / a0;
    mA2 = a2 / a0;
}

void Biquad::setLowPass(double normalisedFreq, double q) noexcept
{
    if (!designable(normalisedFreq))
        return;
    const auto [c, s] = angleOf(normalisedFreq);
    // At f = 0.25 and q = 0.7071: c = 0, s = 1, alpha ≈ 0.7071, so b0 = 0.5 / 1.7071 ≈ 0.293, b1 ≈
    // 0.586, a1 = 0 and a2 ≈ 0.172.
    const double alpha = s / (2.0 * q);
    set((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

void Biquad::setHighPass(double normalisedFreq, double q) noexcept
{
    if (!designable(normalisedFreq))
        return;
    const auto [c, s] = angleOf(normalisedFreq);
    const double alpha = s / (2.0 * q);
    set((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

void Biquad::setPeaking(double normalisedFreq, double gainDb, double q) noexcept
{
    if (!designable(normalisedFreq))
        return;
    const auto [c, s] = angleOf(normalisedFreq);
    // Amplitude from decibels over 40: +6 dB gives a ≈ 1.413, and 0 dB gives a = 1, making
    // numerator and denominator equal.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double alpha = s / (2.0 * q);
    set(1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * c, 1.0 - alpha / a);
}

void Biquad::setHighShelf(double normalisedFreq, double gainDb, double shelfSlope) noexcept
{
    if (!designable(normalisedFreq))
        return;
    const auto [c, s] = angleOf(normalisedFreq);
    const double a = std::pow(10.0, gainDb / 40.0);
    // A shelf slope of 1 zeroes the first term, leaving alpha = s / √2.
    const double alpha = s / 2.0 * std::sqrt((a + 1.0 / a) * (1.0 / shelfSlope - 1.0) + 2.0);
    const double twoSqrtAAlpha = 2.0 * std::sqrt(a) * alpha;
    set(a * ((a + 1.0) + (a - 1.0) * c + twoSqrtAAlpha),
        -2.0 * a * ((a - 1.0) + (a + 1.0) * c),
        a * ((a + 1.0) + (a - 1.0) * c - twoSqrtAAlpha),
        (a + 1.0) - (a - 1.0) * c + twoSqrtAAlpha,
        2.0 * ((a - 1.0) - (a + 1.0) * c),
        (a + 1.0) - (a - 1.0) * c - twoSqrtAAlpha);
}

void Biquad::setLowShelf(double normalisedFreq, double gainDb, double shelfSlope) noexcept
{
    if (!designable(normalisedFreq))
        return;
    const auto [c, s] = angleOf(normalisedFreq);
    const double a = std::pow(10.0, gainDb / 40.0);
    const double alpha = s / 2.0 * std::sqrt((a + 1.0 / a) * (1.0 / shelfSlope - 1.0) + 2.0);
    const double twoSqrtAAlpha = 2.0 * std::sqrt(a) * alpha;
    set(a * ((a + 1.0) - (a - 1.0) * c + twoSqrtAAlpha),
        2.0 * a * ((a - 1.0) - (a + 1.0) * c),
        a * ((a + 1.0) - (a - 1.0) * c - twoSqrtAAlpha),
        (a + 1.0) + (a - 1.0) * c + twoSqrtAAlpha,
        -2.0 * ((a - 1.0) + (a + 1.0) * c),
        (a + 1.0) + (a - 1.0) * c - twoSqrtAAlpha);
}

void Biquad::setAllPass(double normalisedFreq, double q) noexcept
{
    if (!designable(normalisedFreq))
        return;
    const auto [c, s] = angleOf(normalisedFreq);
    // The numerator is the denominator reversed, so the magnitude is 1 at every frequency and only
    // the phase changes.
    const double alpha = s / (2.0 * q);
    set(1.0 - alpha, -2.0 * c, 1.0 + alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

} // namespace fw
