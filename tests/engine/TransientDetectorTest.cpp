/*
 * Checks the transient detector, which high-passes its input at 20 Hz, rectifies it and runs a
 * fast and a slow envelope follower. The ratio of the two followers, raised to an exponent and
 * clamped between limits, becomes the gain. The main test compares it sample by sample with a
 * plainly written reference on seeded drum-like noise, in all three timing modes and with positive
 * and negative exponents. The other tests pin the split advance and gainsForRatios path, the gain
 * law, exact unity in neutral and silent cases, where the linear ramp stops, and the coefficient
 * formulas.
 */
#include "engine/TransientDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "framework/dsp/Biquad.h"

namespace
{
// 44.1 kHz oversampled 8x, so 1 ms is 352.8 samples.
constexpr int kRate = 352800; // 44.1 kHz x 8

// A detector set up for a working rate, as the engine does it.
TransientDetector detectorAt(int rate, int mode, double slowAttackMs, double releaseMs, double exponent)
{
    // Both followers share the working rate, retime derives their coefficients from the times and
    // mode, and the high-pass corner is given as a fraction of the rate, 20 / rate.
    TransientDetector d;
    d.fast.rate = d.slow.rate = rate;
    d.timingMode = mode;
    d.slowAttackMs = slowAttackMs;
    d.releaseMs = releaseMs;
    d.exponent = exponent;
    d.retime();
    d.highPass.setHighPass(20.0 / rate, 0.707);
    return d;
}

// The detector written out plainly, as a check on the optimised one.
class ReferenceDetector
{
public:
    ReferenceDetector(int rate, int mode, double slowAttackMs, double releaseMs, double exponent, double lower,
                      double upper)
        : mMode(mode), mExponent(exponent), mLower(lower), mUpper(upper)
    {
        mFast = follower(rate, 1.0, releaseMs);
        mSlow = follower(rate, slowAttackMs, releaseMs);
        mHighPass.setHighPass(20.0 / rate, 0.707);
    }

    double process(double x)
    {
        // Levels below 1e-20 are flushed to zero, here and in the follower outputs, so decaying
        // tails reach exact zero.
        double a = std::fabs(mHighPass.process(x));
        if (a < 1e-20)
            a = 0.0;
        run(mFast, a);
        run(mSlow, a);
        const double f = std::fabs(mFast.value) < 1e-20 ? 0.0 : mFast.value;
        const double s = std::fabs(mSlow.value) < 1e-20 ? 0.0 : mSlow.value;
        double gain = 1.0;
        // A zero fast envelope gives unity gain, and a zero slow envelope under a live fast one
        // counts as ratio 1; the ratio is floored at 1e-12 so that a negative exponent stays
        // finite.
        if (f != 0.0)
        {
            const double ratio = s == 0.0 ? 1.0 : f / s;
            gain = std::pow(std::max(ratio, 1e-12), mExponent);
        }
        return std::min(std::max(gain, mLower), mUpper);
    }

private:
    struct Follower
    {
        double value = 0.0, up = 0.0, down = 0.0, stepUp = 0.0, stepDown = 0.0;
    };

    Follower follower(int rate, double attackMs, double releaseMs) const
    {
        const auto coef = [&](double ms) {
            const double samples = rate * ms / 1000.0;
            // Mode 0 picks a coefficient that covers 99% of a step in the given time; the other
            // modes use one time constant, exp(-1 / samples); mode 2 ignores both and uses the
            // per-sample steps, 1000 / (rate x ms).
            return mMode == 0 ? std::exp(std::log(0.01) / samples) : std::exp(-1.0 / samples);
        };
        return {0.0, coef(attackMs), coef(releaseMs), 1000.0 / (rate * attackMs), 1000.0 / (rate * releaseMs)};
    }

    void run(Follower& f, double a) const
    {
        if (mMode == 2)
        {
            // Linear mode moves a fixed step toward the rectified input and stops on it rather
            // than overshooting.
            f.value = a > f.value ? std::min(f.value + f.stepUp, a) : std::max(f.value - f.stepDown, a);
            return;
        }
        const double g = a > f.value ? f.up : f.down;
        // One-pole smoothing, using the attack coefficient while rising and the release
        // coefficient while falling.
        f.value = g * f.value + (1.0 - g) * a;
    }

    int mMode;
    double mExponent, mLower, mUpper;
    Follower mFast, mSlow;
    fw::Biquad mHighPass;
};

// Drum-like bursts with silent gaps and a steady stretch.
std::vector<double> bursts(int n)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        // Each 20000-sample cycle holds 12000 samples of noise decaying with a 1500-sample time
        // constant, 4000 of silence, then 4000 steady at 0.2; seed 11 keeps the input the same on
        // every run.
        const int phase = i % 20000;
        const double envelope = phase < 12000 ? std::exp(-phase / 1500.0) : (phase < 16000 ? 0.0 : 0.2);
        x[static_cast<std::size_t>(i)] = envelope * noise(random);
    }
    return x;
}
} // namespace

TEST(TransientDetector, MatchesAPlainComputationInEveryModeAndDirection)
{
    const auto input = bursts(60000);
    for (const int mode : {0, 1, 2})
        for (const double exponent : {1.0, 0.4, -0.7})
        {
            TransientDetector d = detectorAt(kRate, mode, 25.0, 40.0, exponent);
            d.upperLimit = 1.5; // within reach of every exponent here
            d.lowerLimit = 0.6;
            ReferenceDetector reference(kRate, mode, 25.0, 40.0, exponent, d.lowerLimit, d.upperLimit);
            int limited = 0;
            for (std::size_t i = 0; i < input.size(); ++i)
            {
                const double expected = reference.process(input[i]);
                const double gain = d.process(input[i]);
                ASSERT_NEAR(gain, expected, 1e-9 * expected) << "mode " << mode << ", exponent " << exponent << ", sample " << i;
                // Counts the samples where the clamp set the gain, to show that the limits were
                // exercised.
                limited += gain == d.upperLimit || gain == d.lowerLimit;
            }
            EXPECT_GT(limited, 0) << "the limits were never reached; the signal does not test them";
        }
}

TEST(TransientDetector, BlockHalvesMatchProcess)
{
    const auto input = bursts(5000);
    TransientDetector bySample = detectorAt(kRate, 1, 10.0, 30.0, 0.8);
    // A copy, so both detectors start from the same state; advance returns each sample's ratio,
    // and gainsForRatios later turns the whole buffer into gains in place.
    TransientDetector byHalves = bySample;
    std::vector<double> ratios(input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
        ratios[i] = byHalves.advance(input[i]);
    byHalves.gainsForRatios(ratios.data(), static_cast<int>(ratios.size()));
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR(ratios[i], bySample.process(input[i]), 1e-12) << i;
}

TEST(TransientDetector, GainLawAndLimits)
{
    TransientDetector d;
    d.exponent = 1.0;
    // With the default limits, a ratio of 8 is cut to about +12 dB (3.98107) and 1/8 to about -12
    // dB (0.25119), while 2 passes as 2.
    EXPECT_DOUBLE_EQ(d.gainForRatio(2.0), 2.0);
    EXPECT_NEAR(d.gainForRatio(8.0), 3.98107, 1e-5);
    EXPECT_NEAR(d.gainForRatio(1.0 / 8.0), 0.25119, 1e-5);
    d.exponent = -1.0;
    EXPECT_EQ(d.gainForRatio(1e-30), d.upperLimit); // raised from 1e-12, then limited
    d.exponent = 0.0;
    // pow(r, 0) is 1 for every r, including the 1e-12 floor that stands in for zero.
    for (const double ratio : {0.0, 1e-12, 0.3, 1.0, 7.0, 1e9})
        EXPECT_EQ(d.gainForRatio(ratio), 1.0);
}

TEST(TransientDetector, ExponentZeroAndSilenceGiveExactlyOne)
{
    const auto input = bursts(30000);
    TransientDetector neutral = detectorAt(kRate, 0, 30.0, 50.0, 0.0);
    for (const double x : input)
        ASSERT_EQ(neutral.process(x), 1.0);

    TransientDetector shaping = detectorAt(kRate, 0, 5.0, 10.0, 1.0);
    // 2000 samples of full-swing alternation charge both envelopes; the zeros that follow let the
    // fast one decay until it is flushed.
    for (int i = 0; i < 2000; ++i)
        shaping.process(i % 2 ? 0.9 : -0.9);
    double gain = 0.0;
    int samples = 0;
    // The cap ends the loop if the envelope never falls under 1e-20.
    while (shaping.fast.value >= 1e-20 && samples < 2'000'000)
    {
        gain = shaping.process(0.0);
        ++samples;
    }
    ASSERT_LT(samples, 2'000'000);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(shaping.process(0.0), 1.0);
    // The sample that takes the fast envelope under 1e-20 already returns exactly 1, since a
    // flushed fast envelope means unity gain.
    EXPECT_EQ(gain, 1.0);
}

TEST(TransientDetector, LinearRampStopsAtItsTarget)
{
    // High-pass left undesigned so that the step reaches the followers as it is.
    TransientDetector d;
    d.fast.rate = d.slow.rate = kRate;
    d.timingMode = TransientDetector::kTimingLinear;
    d.retime();
    // 1 ms at 352800 Hz is 352.8 samples, so each step is 1/352.8. 0.5 would be passed at step
    // 176.4, so through sample 175 the value is exactly i steps, and from 176 on it stays at 0.5.
    const double step = 1.0 / (kRate * 0.001);
    EXPECT_EQ(d.fast.attackStep, step);
    for (int i = 1; i <= 400; ++i)
    {
        d.process(0.5);
        ASSERT_LE(d.fast.value, 0.5);
        if (i < 176)
        {
            ASSERT_NEAR(d.fast.value, i * step, 1e-12) << i;
        }
    }
    EXPECT_EQ(d.fast.value, 0.5);
}

TEST(TransientDetector, TimingCoefficients)
{
    TransientDetector d = detectorAt(kRate, 0, 30.0, 50.0, 0.0);
    // In mode 0 the 1 ms fast attack falls to 1% over 352.8 samples.
    EXPECT_DOUBLE_EQ(d.fast.attackCoeff, std::pow(0.01, 1.0 / 352.8));
    EXPECT_EQ(d.fast.curve, 0);

    d.timingMode = 1;
    d.retime();
    // Mode 1 uses a time constant: a 50 ms release is 17640 samples.
    EXPECT_DOUBLE_EQ(d.slow.releaseCoeff, std::exp(-1.0 / (0.05 * kRate)));
    EXPECT_EQ(d.slow.curve, 1);

    // An unknown mode changes nothing.
    const EnvelopeFollower before = d.slow;
    d.timingMode = 3;
    // setTiming under mode 3 leaves every coefficient, step and the curve as they were.
    d.setTiming(1.0, 5.0, 7.0);
    EXPECT_EQ(d.slow.attackCoeff, before.attackCoeff);
    EXPECT_EQ(d.slow.releaseCoeff, before.releaseCoeff);
    EXPECT_EQ(d.slow.attackStep, before.attackStep);
    EXPECT_EQ(d.slow.curve, 1);

    // Synchronised: one beat at the tempo.
    d.timingMode = 1;
    d.sync = true;
    d.tempo = 150.0;
    // One beat at 150 per minute is 60 / 150 x 1000 = 400 ms, and retime carries it into the fast
    // follower's release.
    EXPECT_DOUBLE_EQ(d.releaseInEffectMs(), 400.0);
    d.retime();
    EXPECT_DOUBLE_EQ(d.fast.releaseCoeff, std::exp(-1.0 / (0.4 * kRate)));
}

TEST(TransientDetector, WithoutARateTheGainIsOne)
{
    TransientDetector d;
    d.exponent = 1.0;
    d.sync = true;
    // With a rate of 0, retime leaves the coefficients and steps at 0, and process returns unity
    // for every sample.
    d.retime();
    EXPECT_EQ(d.fast.attackCoeff, 0.0);
    EXPECT_EQ(d.fast.attackStep, 0.0);
    for (const double x : bursts(3000))
        ASSERT_EQ(d.process(x), 1.0);
}
