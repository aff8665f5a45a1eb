/*
 * Checks how the engine turns host-facing settings into internal state. The host rate picks an
 * oversampling factor and a working rate, and the detector's followers take on that rate. Setters
 * clamp or map their inputs before those inputs reach the detector, drive and filters. The release
 * moves between fixed, tempo-synchronised and Auto Time estimates. Expected values are worked out
 * here from rates, tempos and decibels, and the release test relies on the order of its calls
 * because each step builds on the state left by the one before.
 */
#include "engine/TolvesEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Runs one block through the engine's block path.
void runBlock(TolvesEngine& engine, const std::vector<double>& in)
{
    // The output buffer only receives samples; the tests inspect the engine's state afterwards,
    // not the processed audio.
    std::vector<double> out(in.size());
    const double* inputs[] = {in.data()};
    double* outputs[] = {out.data()};
    engine.processBlock(inputs, outputs, static_cast<int>(in.size()));
}

// Reads the release the detector actually uses, which can differ from the chosen or fixed value,
// as the Auto Time tests show.
double releaseMs(const TolvesEngine& e)
{
    return e.detector().releaseInEffectMs();
}
} // namespace

TEST(EngineSetup, OversamplingFollowsTheHostRate)
{
    struct Case
    {
        double rate;
        int factor;
    };
    // Boundaries: below 88100 Hz gives 8x, from 88100 up to below 192000 gives 4x, and 192000 or
    // more gives 2x; the values on either side of each boundary pin its exact edge.
    const Case cases[] = {{44100, 8}, {48000, 8}, {88099, 8}, {88100, 4}, {88200, 4},
                          {96000, 4}, {191999, 4}, {192000, 2}, {384000, 2}};
    for (const Case& c : cases)
    {
        TolvesEngine e;
        e.setSampleRate(c.rate);
        EXPECT_EQ(e.factor(), c.factor) << c.rate;
        EXPECT_EQ(e.oversampler().factor(), c.factor) << c.rate;
        EXPECT_EQ(1 << e.oversamplingPower(), c.factor) << c.rate;
        // The working rate is the host rate times the factor, for example 44100 x 8 = 352800; the
        // followers store it as an int.
        EXPECT_EQ(e.workingRate(), c.rate * c.factor);
        EXPECT_EQ(e.detector().fast.rate, static_cast<int>(c.rate * c.factor));
        EXPECT_EQ(e.detector().slow.rate, static_cast<int>(c.rate * c.factor));
    }
}

TEST(EngineSetup, ConstructionStartsSynchronisedAtOneBeatOf120)
{
    // With no rate set the engine runs at 1x and the release is one beat at 120 per minute: 60 /
    // 120 x 1000 = 500 ms.
    TolvesEngine e;
    EXPECT_EQ(e.factor(), 1);
    EXPECT_EQ(e.sampleRate(), 0.0);
    EXPECT_TRUE(e.detector().sync);
    EXPECT_DOUBLE_EQ(releaseMs(e), 500.0);
    EXPECT_EQ(e.mScopeInput.size(), static_cast<std::size_t>(kScopePoints));
    EXPECT_EQ(e.mScopeGain.size(), static_cast<std::size_t>(kScopePoints));
}

TEST(EngineSetup, SettersClampAndConvert)
{
    TolvesEngine e;
    e.setSampleRate(44100);
    e.setFocusBellQ(20.0);
    EXPECT_EQ(e.focusBellQ(), 10.0);
    e.setFocusBellQ(0.01);
    EXPECT_EQ(e.focusBellQ(), 0.1);
    e.setFocusHPFFreq(5.0);
    EXPECT_EQ(e.focusHPFHz(), 20.0);
    e.setFocusLPFFreq(30000.0);
    EXPECT_EQ(e.focusLPFHz(), 20000.0);
    e.setFocusBellFreq(1e6);
    EXPECT_EQ(e.focusBellHz(), 20000.0);
    e.setFocusBellGain(-20.0);
    EXPECT_EQ(e.focusBellDb(), -12.0);
    // The exponent is held to at most 1; a negative value such as -0.25 passes unchanged.
    e.setTolve(2.0);
    EXPECT_EQ(e.detector().exponent, 1.0);
    e.setTolve(-0.25);
    EXPECT_EQ(e.detector().exponent, -0.25);
    e.setMix(1.5);
    EXPECT_EQ(e.mix(), 1.0);
    e.setMix(-0.2);
    EXPECT_EQ(e.mix(), 0.0);
    e.setDriveAmount(3.0);
    EXPECT_EQ(e.driveAmount(), 1.0);
    // The mode is stored as given, while the drive curve it selects is clamped to 0 .. 2.
    e.setDriveMode(7);
    EXPECT_EQ(e.driveMode(), 7);
    EXPECT_EQ(e.drive().curve, 2);
    e.setDriveMode(-3);
    EXPECT_EQ(e.drive().curve, 0);
    // Limits are given in dB and stored as linear values: 10^(12/20) = 3.98107 and 10^(-12/20) =
    // 0.25119.
    e.setUpperGainLimit(12.0);
    EXPECT_NEAR(e.detector().upperLimit, 3.98107, 1e-5);
    e.setLowerGainLimit(-12.0);
    EXPECT_NEAR(e.detector().lowerLimit, 0.25119, 1e-5);
}

TEST(EngineSetup, SlowAttackIsAttackPlusPeakLength)
{
    TolvesEngine e;
    e.setSampleRate(48000);
    e.setAttackTime(5.0);
    e.setPeakLength(10.0);
    EXPECT_EQ(e.detector().slowAttackMs, 15.0);
    // At 48000 x 8 = 384000 Hz, 15 ms is 5760 samples; the coefficient brings an envelope to 1%
    // over that span.
    EXPECT_DOUBLE_EQ(e.detector().slow.attackCoeff, std::pow(0.01, 1.0 / (384000 * 15.0 * 0.001)));
    EXPECT_DOUBLE_EQ(e.detector().fast.attackCoeff, std::pow(0.01, 1.0 / 384.0)); // always 1 ms
    // -20 + 10 ms is negative, so the slow attack is held at its 0.01 ms floor.
    e.setAttackTime(-20.0);
    EXPECT_EQ(e.detector().slowAttackMs, 0.01);
}

TEST(EngineSetup, DetectorModesMapToTimingModes)
{
    TolvesEngine e;
    e.setSampleRate(44100);
    // The index is the detector mode and the value is the timing mode it maps to: modes 1 and 2
    // swap, and any mode outside 0 .. 2 falls back to timing mode 1.
    const int timing[] = {0, 2, 1};
    for (int mode = 0; mode < 3; ++mode)
    {
        e.setDetectorMode(mode);
        EXPECT_EQ(e.detector().timingMode, timing[mode]);
        EXPECT_EQ(e.detector().fast.curve, timing[mode]);
    }
    e.setDetectorMode(5);
    EXPECT_EQ(e.detector().timingMode, 1);
    e.setDetectorMode(-1);
    EXPECT_EQ(e.detector().timingMode, 1);
}

TEST(EngineRelease, FixedTempoAndAutoRegimes)
{
    TolvesEngine e;
    e.setSampleRate(44100);

    // Fixed: the release time switches automatic release off.
    e.setReleaseTime(200.0);
    EXPECT_FALSE(e.autoRelease());
    EXPECT_FALSE(e.detector().sync);
    EXPECT_DOUBLE_EQ(releaseMs(e), 200.0);
    // 352800 is 44100 x 8, so a 200 ms release falls to 1% over 70560 samples.
    EXPECT_DOUBLE_EQ(e.detector().slow.releaseCoeff, std::pow(0.01, 1.0 / (352800 * 200.0 * 0.001)));
    e.setReleaseTime(0.0);
    EXPECT_DOUBLE_EQ(releaseMs(e), 0.1);
    e.setHostTempo(90.0); // ignored while fixed
    EXPECT_DOUBLE_EQ(releaseMs(e), 0.1);

    // Tempo-synchronised: one beat, tempo held within 20 .. 300.
    e.setAutoRelease(true);
    EXPECT_TRUE(e.detector().sync);
    EXPECT_DOUBLE_EQ(releaseMs(e), 60.0 / 90.0 * 1000.0);
    // The host tempo is stored as given, but the detector uses it clamped: 400 becomes 300, a beat
    // of 200 ms; 10 becomes 20, a beat of 3000 ms.
    e.setHostTempo(400.0);
    EXPECT_EQ(e.hostTempo(), 400.0);
    EXPECT_DOUBLE_EQ(releaseMs(e), 200.0);
    e.setHostTempo(10.0);
    EXPECT_DOUBLE_EQ(releaseMs(e), 3000.0);

    // Auto Time keeps the last release until the first estimate.
    e.setAutoReleaseMode(1);
    EXPECT_FALSE(e.detector().sync);
    EXPECT_DOUBLE_EQ(releaseMs(e), 0.1);
    // The tempo is set while Auto Time is on, so returning to mode 0 shows that the clamped 300
    // takes effect at once.
    e.setHostTempo(400.0);
    e.setAutoReleaseMode(0);
    EXPECT_TRUE(e.detector().sync);
    EXPECT_EQ(e.detector().tempo, 300.0);
    EXPECT_DOUBLE_EQ(releaseMs(e), 200.0);

    // Switching automatic release off restores the fixed time.
    e.setReleaseTime(70.0);
    // Turning automatic release on and straight off again brings back the 70 ms set before, not
    // the synchronised beat.
    e.setAutoRelease(true);
    e.setAutoRelease(false);
    EXPECT_FALSE(e.detector().sync);
    EXPECT_DOUBLE_EQ(releaseMs(e), 70.0);
}

// Before a sample rate is set the engine runs at 1x, so each host block is one
// "oversampled" block and the estimate sees exactly the samples given here.
class AutoTime : public ::testing::Test
{
protected:
    AutoTime()
    {
        // No sample rate is set, so the factor stays 1; Auto Time is switched on before any block,
        // so the first block already feeds the estimate.
        engine.prepare(8192);
        engine.setAutoReleaseMode(1);
    }
    TolvesEngine engine;
};

TEST_F(AutoTime, SteadyFullScaleGivesTheLongestRelease)
{
    runBlock(engine, std::vector<double>(5000, 1.0));
    // A constant signal has peak power equal to mean power, a crest factor of 1, so the chosen
    // release is 50 + 450 / 1 - 1 = 499 ms.
    EXPECT_NEAR(engine.peakPower() / engine.meanPower(), 1.0, 1e-12);
    EXPECT_NEAR(engine.chosenReleaseMs(), 499.0, 1e-9);
    EXPECT_DOUBLE_EQ(releaseMs(engine), 500.0); // 998, clamped
    EXPECT_FALSE(engine.detector().sync);
}

TEST_F(AutoTime, CrestFactorTenGives188)
{
    // A steady -20 dB (power 0.01), then one sample of power 0.11: the mean moves
    // to 0.011 while the peak jumps to 0.11.
    runBlock(engine, std::vector<double>(5000, 0.1));
    runBlock(engine, {std::sqrt(0.11)});
    // A crest factor of 10 gives 50 + 450 / 10 - 1 = 94 ms chosen; the release in effect is twice
    // that, 188 ms, which is under the 500 ms ceiling.
    EXPECT_NEAR(engine.peakPower() / engine.meanPower(), 10.0, 1e-9);
    EXPECT_NEAR(engine.chosenReleaseMs(), 94.0, 1e-7);
    EXPECT_NEAR(releaseMs(engine), 188.0, 1e-7);
    // An accepted estimate resets the hysteresis weight to 1.
    EXPECT_EQ(engine.hysteresisWeight(), 1.0);
}

TEST_F(AutoTime, SilenceGives100AndLeavesTheEstimateAlone)
{
    runBlock(engine, std::vector<double>(1000, 0.0));
    runBlock(engine, std::vector<double>(1000, 0.02)); // -34 dB: below the gate
    // Neither block adds to the mean, so no estimate forms and chosen stays 0, while the detector
    // uses 100 ms.
    EXPECT_EQ(engine.meanPower(), 0.0);
    EXPECT_DOUBLE_EQ(releaseMs(engine), 100.0);
    EXPECT_EQ(engine.chosenReleaseMs(), 0.0);
    EXPECT_EQ(engine.hysteresisWeight(), 1.0);
}

TEST_F(AutoTime, RejectedEstimatesHardenTheHysteresis)
{
    runBlock(engine, std::vector<double>(5000, 0.5));
    const double chosen = engine.chosenReleaseMs();
    for (int i = 1; i <= 3; ++i)
    {
        // Each rejection scales the weight by 0.99, so after i repeats it is 0.99^i.
        runBlock(engine, std::vector<double>(64, 0.5)); // the same estimate again: rejected
        EXPECT_EQ(engine.chosenReleaseMs(), chosen);
        EXPECT_NEAR(engine.hysteresisWeight(), std::pow(0.99, i), 1e-15);
    }
}

TEST_F(AutoTime, AFixedReleaseStopsTheEstimateUntilAutoReleaseReturns)
{
    runBlock(engine, std::vector<double>(5000, 1.0));
    engine.setReleaseTime(200.0);
    // This silent block runs while the release is fixed, and the release stays at 200 ms.
    runBlock(engine, std::vector<double>(5000, 0.0));
    EXPECT_DOUBLE_EQ(releaseMs(engine), 200.0);
    engine.setAutoRelease(true);
    EXPECT_DOUBLE_EQ(releaseMs(engine), 200.0); // until the next estimate
    // The averages outlive the pause: silence adds nothing, the steady estimate holds.
    runBlock(engine, std::vector<double>(64, 0.0));
    // The averages still hold the full-scale block at crest 1, so the first estimate gives 998 ms,
    // which is clamped to 500.
    EXPECT_DOUBLE_EQ(releaseMs(engine), 500.0);
}
