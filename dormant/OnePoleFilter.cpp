#include "dormant/OnePoleFilter.h"

#include <cmath>
#include <numbers>

namespace
{
// Pole of a one-pole at the cutoff. The cutoff-to-rate ratio is rounded to single
// precision, so a path and a line designed for the same cutoff share one pole.
double poleFor(double cutoffHz, double sampleRate) noexcept
{
    const double hz = cutoffHz > 0.0 ? cutoffHz : 0.0;
    const auto ratio = static_cast<float>(hz / sampleRate);
    return std::exp(-2.0 * std::numbers::pi * static_cast<double>(ratio));
}
} // namespace

void OnePoleFilter::designLowPass(double cutoffHz, double sampleRate) noexcept
{
    const double a = poleFor(cutoffHz, sampleRate);
    b0 = 1.0 - a;
    b1 = 0.0;
    a1 = a;
}

void OnePoleFilter::designHighPass(double cutoffHz, double sampleRate) noexcept
{
    const double a = poleFor(cutoffHz, sampleRate);
    b0 = (1.0 + a) * 0.5;
    b1 = -(1.0 + a) * 0.5;
    a1 = a;
}
