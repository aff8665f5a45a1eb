/*
 * Builds the RBJ cookbook biquad for each RBJ design from the frequency, Q, bandwidth, slope and
 * gain parameters. Each case fills the unnormalised b0..a2 in a Coefficients, and single divides
 * them by a0 to give a one-section cascade. Parameters a design does not use are read but left
 * unused.
 */
#include "framework/dsp/smoothed/RbjDesigns.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fw
{
namespace
{
struct Coefficients
{
    double b0, b1, b2, a0, a1, a2;
};

CascadeDesign single(const Coefficients& c) noexcept
{
    CascadeDesign d;
    d.count = 1;
    // Divides by a0. For a low-pass at w0 = pi/2 (c = 0, s = 1) with Q = 0.707: alpha = 0.707 and
    // a0 = 1.707, so b0 = 0.5 / 1.707 ≈ 0.293, b1 ≈ 0.586 and a2 ≈ 0.172.
    d.sections[0] = {c.b0 / c.a0, c.b1 / c.a0, c.b2 / c.a0, c.a1 / c.a0, c.a2 / c.a0};
    return d;
}

double param(const FilterParams& p, FilterParam id) noexcept { return p[indexOf(id)]; }

// Amplitude of the shelves and the bell: 10^(dB / 40).
double amplitude(const FilterParams& p) noexcept { return std::pow(10.0, param(p, FilterParam::Gain) / 40.0); }

// alpha for a bandwidth in octaves, with the cookbook's correction for the
// bilinear transform's warping.
double alphaFromBandwidth(double w0, double sinW0, double octaves) noexcept
{
    // The w0 / sinW0 factor widens the bandwidth to offset the warping near Nyquist. Where w0 is
    // small it is about 1, so one octave gives alpha ≈ sinh(0.347) × sinW0 ≈ 0.354 sinW0.
    return sinW0 * std::sinh(std::numbers::ln2 / 2.0 * octaves * w0 / sinW0);
}

double alphaFromSlope(double sinW0, double a, double slope) noexcept
{
    // Slope 1 gives a term of 2, so alpha = sinW0 × sqrt(2) / 2. With A = 4 and slope 2, the term
    // is 4.25 × (-0.5) + 2 = -0.125, which the floor raises to 1/64.
    const double term = (a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0;
    return sinW0 / 2.0 * std::sqrt(std::max(term, kShelfTermFloor));
}
} // namespace

CascadeDesign designRbj(FilterDesign design, const FilterParams& p, double sampleRate) noexcept
{
    // Angular frequency in radians per sample.
    const double w0 = 2.0 * std::numbers::pi * param(p, FilterParam::Frequency) / sampleRate;
    const double c = std::cos(w0);
    const double s = std::sin(w0);
    const double q = param(p, FilterParam::Q);
    const double bandwidth = param(p, FilterParam::Bandwidth);

    switch (design)
    {
    case FilterDesign::RbjLowPass:
    {
        const double alpha = s / (2.0 * q);
        // At DC (z = 1) the numerator sums to 2(1 - c), as does the denominator, so the gain there
        // is exactly 1.
        return single({(1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha});
    }
    case FilterDesign::RbjHighPass:
    {
        const double alpha = s / (2.0 * q);
        return single({(1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha});
    }
    case FilterDesign::RbjBandPass2:
    {
        const double alpha = alphaFromBandwidth(w0, s, bandwidth);
        // b1 = 0 and b2 = -b0 put zeros at DC and Nyquist. The peak gain is alpha / alpha = 1 at
        // the centre.
        return single({alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha});
    }
    case FilterDesign::RbjBandStop:
    {
        const double alpha = alphaFromBandwidth(w0, s, bandwidth);
        return single({1.0, -2.0 * c, 1.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha});
    }
    case FilterDesign::RbjAllPass:
    {
        const double alpha = s / (2.0 * q);
        // The numerator is the denominator reversed, so the magnitude is 1 at every frequency.
        return single({1.0 - alpha, -2.0 * c, 1.0 + alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha});
    }
    case FilterDesign::RbjLowShelf:
    {
        const double a = amplitude(p);
        // The cookbook's 2 sqrt(A) alpha term, shared with opposite signs by b0/b2 and a0/a2.
        const double k = 2.0 * std::sqrt(a) * alphaFromSlope(s, a, param(p, FilterParam::Slope));
        return single({a * ((a + 1.0) - (a - 1.0) * c + k), 2.0 * a * ((a - 1.0) - (a + 1.0) * c),
                       a * ((a + 1.0) - (a - 1.0) * c - k), (a + 1.0) + (a - 1.0) * c + k,
                       -2.0 * ((a - 1.0) + (a + 1.0) * c), (a + 1.0) + (a - 1.0) * c - k});
    }
    case FilterDesign::RbjHighShelf:
    {
        const double a = amplitude(p);
        const double k = 2.0 * std::sqrt(a) * alphaFromSlope(s, a, param(p, FilterParam::Slope));
        return single({a * ((a + 1.0) + (a - 1.0) * c + k), -2.0 * a * ((a - 1.0) + (a + 1.0) * c),
                       a * ((a + 1.0) + (a - 1.0) * c - k), (a + 1.0) - (a - 1.0) * c + k,
                       2.0 * ((a - 1.0) - (a + 1.0) * c), (a + 1.0) - (a - 1.0) * c - k});
    }
    case FilterDesign::RbjBandShelf:
    {
        const double a = amplitude(p);
        const double alpha = alphaFromBandwidth(w0, s, bandwidth);
        // With alpha × A above and alpha / A below, the gain at the centre is A² = 10^(dB/20), and
        // it falls back to 1 away from the band.
        return single({1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * c, 1.0 - alpha / a});
    }
    default:
        // Non-RBJ designs get an empty cascade, which callers treat as unusable.
        return {};
    }
}

} // namespace fw
