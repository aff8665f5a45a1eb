#include "engine/TransientDetector.h"

#include "engine/VectorMath.h"

namespace
{
// Smoothing coefficient for a time of t ms at n samples per second. Without a
// rate the coefficient is 0 and the follower tracks its input at once.
double coefficient(double t, int n, int mode) noexcept
{
    if (n <= 0)
        return 0.0;
    const double rate = static_cast<double>(n);
    if (mode == TransientDetector::kTimingCovering)
        return std::pow(0.01, 1.0 / (rate * t * 0.001)); // 99 % (-40 dB) of a step in t
    return std::exp(-1.0 / (t / 1000.0 * rate));
}
} // namespace

void TransientDetector::time(EnvelopeFollower& e, double attackMs, double releaseTimeMs, int mode) noexcept
{
    e.attackCoeff = coefficient(attackMs, e.rate, mode);
    e.releaseCoeff = coefficient(releaseTimeMs, e.rate, mode);
    if (e.rate > 0)
    {
        // A ramp covers a full-scale change of 1.0 in the given time.
        const double rate = static_cast<double>(e.rate);
        e.attackStep = 1.0 / (rate * attackMs * 0.001);
        e.releaseStep = 1.0 / (rate * releaseTimeMs * 0.001);
    }
    e.curve = mode;
}

void TransientDetector::setTiming(double fastAttackMs, double slowAttack, double release) noexcept
{
    if (timingMode < kTimingCovering || timingMode > kTimingLinear)
        return;
    time(fast, fastAttackMs, release, timingMode);
    time(slow, slowAttack, release, timingMode);
}

void TransientDetector::retime() noexcept
{
    setTiming(kFastAttackMs, slowAttackMs, releaseInEffectMs());
}

void TransientDetector::gainsForRatios(double* ratios, int n) const noexcept
{
    if (exponent == 0.0)
    {
        // Anything raised to 0 is 1, whatever the ratio.
        const double gain = std::max(lowerLimit, std::min(upperLimit, 1.0));
        std::fill(ratios, ratios + n, gain);
        return;
    }
    vectormath::atLeast(ratios, n, kSmallestRatio);
    vectormath::power(ratios, exponent, n);
    vectormath::clamp(ratios, n, lowerLimit, upperLimit);
}
