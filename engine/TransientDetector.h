#pragma once

#include <algorithm>
#include <cmath>

#include "engine/EnvelopeFollower.h"
#include "framework/dsp/Biquad.h"

// Turns the side chain into a gain: a fast and a slow envelope follower, their
// ratio raised to a signed exponent, held between two linear limits. The engine
// writes the public settings directly and re-times after changing any of them.
class TransientDetector
{
public:
    static constexpr double kFastAttackMs = 1.0;
    static constexpr double kHighPassQ = 0.707;
    // Envelopes and rectified samples below this count as silence.
    static constexpr double kSilenceFloor = 1e-20;
    static constexpr double kSmallestRatio = 1e-12;

    // Timing modes: 0 reaches 99 % of a step in the given time, 1 is the classic
    // one-pole time constant, 2 uses the one-pole coefficients but ramps linearly.
    static constexpr int kTimingCovering = 0;
    static constexpr int kTimingOnePole = 1;
    static constexpr int kTimingLinear = EnvelopeFollower::kLinearCurve;

    // Recomputes both followers for the current timing mode; a mode outside
    // 0 .. 2 leaves them as they are.
    void setTiming(double fastAttackMs, double slowAttackMs, double releaseMs) noexcept;

    // setTiming with the fast attack, the slow attack and the release in effect.
    void retime() noexcept;

    // One beat at the tempo while synchronised, releaseMs otherwise.
    double releaseInEffectMs() const noexcept { return sync ? 60.0 / tempo * 1000.0 : releaseMs; }

    // The gain for one side-chain sample.
    double process(double x) noexcept { return gainForRatio(advance(x)); }

    // The recursive half of process: runs the high-pass and both followers one
    // sample and returns fast / slow (1 where the fast envelope has vanished).
    double advance(double x) noexcept
    {
        track(x);
        return ratio();
    }

    // The high-pass and both followers, one sample.
    void track(double x) noexcept
    {
        x = highPass.process(x);
        double a = std::fabs(x);
        if (a < kSilenceFloor)
            a = 0.0;
        fast.follow(a);
        slow.follow(a);
    }

    // fast / slow of the envelopes as they stand.
    double ratio() const noexcept
    {
        const double f = audible(fast.value);
        const double s = audible(slow.value);
        if (f == 0.0)
            return 1.0;
        return s == 0.0 ? f / f : f / s;
    }

    // The stateless half of process: the ratio raised to the exponent, limited.
    double gainForRatio(double ratio) const noexcept
    {
        const double gain = std::pow(std::max(ratio, kSmallestRatio), exponent);
        return std::max(lowerLimit, std::min(upperLimit, gain));
    }

    // gainForRatio over n ratios in place.
    void gainsForRatios(double* ratios, int n) const noexcept;

    EnvelopeFollower fast;
    EnvelopeFollower slow;
    fw::Biquad highPass;
    double highPassHz = 20.0;
    double exponent = 0.0;
    double tempo = 120.0; // beats per minute, kept within 20 .. 300 by the engine
    bool sync = false;
    double upperLimit = 3.981071705534972; // +12 dB
    double lowerLimit = 0.251188643150958; // -12 dB
    double releaseMs = 50.0;
    double slowAttackMs = 30.0;
    int timingMode = kTimingCovering;

private:
    static double audible(double v) noexcept { return std::fabs(v) < kSilenceFloor ? 0.0 : v; }

    static void time(EnvelopeFollower& e, double attackMs, double releaseMs, int mode) noexcept;
};
