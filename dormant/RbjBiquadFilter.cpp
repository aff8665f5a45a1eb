/*
 * Turns rate, frequency and Q into the cookbook's cos w0, sin w0 and alpha via angle. Each
 * subclass's design builds six raw coefficients from them, and setNormalised divides them by a0.
 * process runs the stored coefficients over a buffer in direct form I, carrying the four history
 * values from call to call.
 */
#include "dormant/RbjBiquadFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace RBJ
{

namespace
{
struct Angle
{
    double cosW0;
    double sinW0;
    double alpha;
};

Angle angle(double sampleRate, double frequency, double q) noexcept
{
    // Example: 1000 Hz at 48000 Hz gives w0 ≈ 0.1309 rad; with Q 0.707, alpha = sin(w0) / 1.414 ≈
    // 0.092.
    const double w0 = 2.0 * std::numbers::pi * frequency / sampleRate;
    const double sinW0 = std::sin(w0);
    return {std::cos(w0), sinW0, sinW0 / (2.0 * q)};
}

// The amplitude A of the peaking and shelving designs: the square root of the gain.
double amplitude(double gainDb) noexcept { return std::pow(10.0, gainDb / 40.0); }
} // namespace

void BiquadFilter::process(double* samples, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const double x = samples[i];
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // Shifting x2 and y2 before x1 and y1 are overwritten keeps the two-sample history in
        // order.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        samples[i] = y;
    }
}

// Only coefficients are copied; the history stays, so the running signal continues through the
// change.
void BiquadFilter::copyCoefficientsFrom(const BiquadFilter& other) noexcept
{
    b0 = other.b0;
    b1 = other.b1;
    b2 = other.b2;
    a1 = other.a1;
    a2 = other.a2;
}

void BiquadFilter::setNormalised(double nb0, double nb1, double nb2, double na0, double na1, double na2) noexcept
{
    // Dividing by a0 lets process use a leading output coefficient of 1.
    b0 = nb0 / na0;
    b1 = nb1 / na0;
    b2 = nb2 / na0;
    a1 = na1 / na0;
    a2 = na2 / na0;
}

void LowPass::design(double sampleRate, double frequency, double /*gainDb*/, double q) noexcept
{
    const auto [c, s, alpha] = angle(sampleRate, frequency, q);
    setNormalised((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

void HighPass::design(double sampleRate, double frequency, double /*gainDb*/, double q) noexcept
{
    const auto [c, s, alpha] = angle(sampleRate, frequency, q);
    setNormalised((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

void PeakingEQ::design(double sampleRate, double frequency, double gainDb, double q) noexcept
{
    const auto [c, s, alpha] = angle(sampleRate, frequency, q);
    const double a = amplitude(gainDb);
    // At 0 dB, a is 1 and the numerator equals the denominator, so the design passes the signal
    // unchanged.
    setNormalised(1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * c, 1.0 - alpha / a);
}

void LowShelf::design(double sampleRate, double frequency, double gainDb, double q) noexcept
{
    const auto [c, s, alpha] = angle(sampleRate, frequency, std::clamp(q, kMinShelfQ, kMaxShelfQ));
    const double a = amplitude(gainDb);
    // k is 2 sqrt(A) alpha, the term the cookbook shelves add and subtract.
    const double k = 2.0 * std::sqrt(a) * alpha;
    setNormalised(a * ((a + 1.0) - (a - 1.0) * c + k), 2.0 * a * ((a - 1.0) - (a + 1.0) * c),
                  a * ((a + 1.0) - (a - 1.0) * c - k), (a + 1.0) + (a - 1.0) * c + k,
                  -2.0 * ((a - 1.0) + (a + 1.0) * c), (a + 1.0) + (a - 1.0) * c - k);
}

void HighShelf::design(double sampleRate, double frequency, double gainDb, double q) noexcept
{
    const auto [c, s, alpha] = angle(sampleRate, frequency, std::clamp(q, kMinShelfQ, kMaxShelfQ));
    const double a = amplitude(gainDb);
    const double k = 2.0 * std::sqrt(a) * alpha;
    setNormalised(a * ((a + 1.0) + (a - 1.0) * c + k), -2.0 * a * ((a - 1.0) + (a + 1.0) * c),
                  a * ((a + 1.0) + (a - 1.0) * c - k), (a + 1.0) - (a - 1.0) * c + k,
                  2.0 * ((a - 1.0) - (a + 1.0) * c), (a + 1.0) - (a - 1.0) * c - k);
}

void BandPass::design(double sampleRate, double frequency, double /*gainDb*/, double q) noexcept
{
    const auto [c, s, alpha] = angle(sampleRate, frequency, q);
    // The numerator s / 2 equals Q times alpha, which gives the gain of Q at the centre.
    setNormalised(s / 2.0, 0.0, -s / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

} // namespace RBJ
