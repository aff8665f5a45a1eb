/*
 * Tests the decibel conversions, the TolveDrive curves and the Clipper against worked values and
 * against each other's paths. TolveDrive is configured by setting its public curve field, then
 * driven through process or processBlock, after which its clipper member's meters are read.
 * Clipper tests choose a curve with setClipFunc and a gain in dB with setGain, feed single samples
 * or channel buffers, and read the gain-reduction and input-level meters. These meters keep their
 * extreme across processSample calls until process starts over. The emphasis tests turn on the
 * pre- and de-emphasis shelves around the curve and look at what reaches the output.
 */
#include "engine/Clipper.h"
#include "engine/Decibels.h"
#include "engine/TolveDrive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

TEST(Decibels, ConvertBothWays)
{
    // 20·log10(0.5) is about -6.0206, and the sign of the amplitude is ignored, so -0.5 gives the
    // same level.
    EXPECT_NEAR(AmpToDB(0.5), -6.0206, 1e-4);
    EXPECT_NEAR(AmpToDB(-0.5), -6.0206, 1e-4);
    // Zero amplitude maps to negative infinity rather than a finite floor, so exact equality is
    // checked.
    EXPECT_EQ(AmpToDB(0.0), -std::numeric_limits<double>::infinity());
    // 10^(6/20) is about 1.99526, and 0 dB gives exactly 1.
    EXPECT_NEAR(DBToAmp(6.0), 1.99526, 1e-5);
    EXPECT_EQ(DBToAmp(0.0), 1.0);
    EXPECT_NEAR(DBToAmp(AmpToDB(0.3)), 0.3, 1e-12);
}

TEST(TolveDrive, EachCurveShapesAsItsCharacter)
{
    struct Case
    {
        int curve;
        double in, out;
    };
    // The expected values trace each curve. Clean matches tanh (tanh 0.5 = 0.462117, tanh 3 =
    // 0.995055) and Warm matches erf (erf 1 = 0.842701, erf 0.5 = 0.5205). Dirty passes 0.3 and
    // -0.5 unchanged but brings 0.8 down to 0.7 and -1.2 to -0.9.
    const Case cases[] = {
        {TolveDrive::kClean, 0.5, 0.462117}, {TolveDrive::kClean, -3.0, -0.995055},
        {TolveDrive::kWarm, 1.0, 0.842701},  {TolveDrive::kWarm, -0.5, -0.520500},
        {TolveDrive::kDirty, 0.8, 0.7},      {TolveDrive::kDirty, -1.2, -0.9},
        {TolveDrive::kDirty, 0.3, 0.3},      {TolveDrive::kDirty, -0.5, -0.5},
        {7, 5.0, 5.0}, // not reachable through the engine: passes unchanged
    };
    for (const Case& c : cases)
    {
        TolveDrive drive;
        drive.curve = c.curve;
        EXPECT_NEAR(drive.process(c.in), c.out, 1e-6) << "curve " << c.curve << " at " << c.in;
    }
}

TEST(TolveDrive, BlockProcessingMatchesSampleBySample)
{
    // The fixed seed makes failures repeat, and the range of -4 to 4 reaches well past the ±1
    // ceiling of every curve.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> level(-4.0, 4.0);
    std::vector<double> x(301);
    for (double& v : x)
        v = level(random);
    // Forces an exact zero so both paths meet the zero-input case, where the meter ratio stays at
    // 1.
    x[17] = 0.0;
    for (const int curve : {TolveDrive::kClean, TolveDrive::kWarm, TolveDrive::kDirty})
    {
        TolveDrive bySample, byBlock;
        bySample.curve = byBlock.curve = curve;
        std::vector<double> block = x;
        byBlock.processBlock(block.data(), static_cast<int>(block.size()));
        for (std::size_t i = 0; i < x.size(); ++i)
            EXPECT_NEAR(block[i], bySample.process(x[i]), 1e-15) << "curve " << curve << " at " << i;
        // processBlock must leave the clipper's meters as the per-sample calls do, with the input
        // level matching exactly.
        EXPECT_NEAR(byBlock.clipper.getGainReductionDb(), bySample.clipper.getGainReductionDb(), 1e-12);
        EXPECT_EQ(byBlock.clipper.getInputLevelDb(), bySample.clipper.getInputLevelDb());
    }
}

TEST(Clipper, CurvesAndGain)
{
    struct Case
    {
        int clipFunc;
        double gainDb, in, out;
    };
    // Sine gives sin 2 = 0.909297 and Algebraic gives 2/√(1+2²) = 0.894427. Index 9 selects no
    // curve, so 2.5 passes unchanged, yet a 6 dB gain still scales 0.5 by 1.99526.
    const Case cases[] = {
        {Clipper::kHardClip, 0.0, 1.7, 1.0},      {Clipper::kHardClip, 0.0, -3.0, -1.0},
        {Clipper::kTanh, 0.0, 0.5, 0.462117},     {Clipper::kSine, 0.0, 2.0, 0.909297},
        {Clipper::kAlgebraic, 0.0, 2.0, 0.894427}, {Clipper::kErf, 0.0, 1.0, 0.842701},
        {9, 0.0, 2.5, 2.5},                        {9, 6.0, 0.5, 0.5 * 1.99526}, // no curve, the gain still applies
    };
    for (const Case& c : cases)
    {
        Clipper clipper;
        clipper.setClipFunc(c.clipFunc);
        clipper.setGain(c.gainDb);
        EXPECT_NEAR(clipper.processSample(c.in), c.out, 1e-5) << "curve " << c.clipFunc << " at " << c.in;
    }
}

TEST(Clipper, MetersAccumulateUntilProcessResetsThem)
{
    Clipper clipper;
    clipper.setClipFunc(Clipper::kHardClip);
    clipper.processSample(0.0);
    EXPECT_EQ(clipper.getGainReductionDb(), 0.0); // a zero input leaves the ratio at 1
    clipper.processSample(-0.5);
    EXPECT_NEAR(clipper.getInputLevelDb(), -6.0206, 1e-4);
    clipper.processSample(2.0); // clipped to 1: ratio 0.5
    EXPECT_NEAR(clipper.getGainReductionDb(), -6.0206, 1e-4);
    // The input meter keeps the loudest input so far: +6.02 dB from 2.0, not the -6.02 dB of the
    // earlier -0.5.
    EXPECT_NEAR(clipper.getInputLevelDb(), 6.0206, 1e-4);

    std::vector<double> left = {0.25, -0.1}, right = {0.5, 0.4};
    double* buffers[] = {left.data(), right.data()};
    clipper.setNumChans(2);
    // process clears both meters, then measures both channels. The loudest of the four samples is
    // 0.5 on the right, and since none exceeds 1 the reduction returns to 0 dB.
    clipper.process(buffers, 2);
    EXPECT_NEAR(clipper.getInputLevelDb(), AmpToDB(0.5), 1e-12); // reset, then both channels
    EXPECT_EQ(clipper.getGainReductionDb(), 0.0);
}

TEST(Clipper, EmphasisShelvesCancelAroundNoCurve)
{
    Clipper clipper;
    // At 352800 Hz with curve 9 passing samples through, only the two shelves act, and their
    // combined effect must stay under 1e-9 over 20000 random samples.
    clipper.setSampleRate(352800);
    clipper.setClipFunc(9);
    clipper.enablePreEmphDeEmph(true);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> level(-1.0, 1.0);
    double worst = 0.0;
    for (int i = 0; i < 20000; ++i)
    {
        const double x = level(random);
        worst = std::max(worst, std::fabs(clipper.processSample(x) - x));
    }
    EXPECT_LT(worst, 1e-9);
}

TEST(Clipper, EmphasisChangesTheCurveInput)
{
    // With the shelves in, a hard clip sees the +3 dB treble boost: a 10 kHz tone
    // just below the ceiling gets clipped, which it would not without emphasis.
    Clipper plain, emphasised;
    plain.setClipFunc(Clipper::kHardClip);
    emphasised.setClipFunc(Clipper::kHardClip);
    emphasised.setSampleRate(44100);
    emphasised.enablePreEmphDeEmph(true);
    // 4410 samples is 0.1 s at 44100 Hz, long enough for the shelves to settle on the tone.
    for (int i = 0; i < 4410; ++i)
    {
        const double x = 0.9 * std::sin(2.0 * 3.141592653589793 * 10000.0 * i / 44100.0);
        plain.processSample(x);
        emphasised.processSample(x);
    }
    // A 0.9 peak never reaches the ceiling of 1 without emphasis, so the plain clipper reports
    // exactly 0 dB.
    EXPECT_EQ(plain.getGainReductionDb(), 0.0);
    EXPECT_LT(emphasised.getGainReductionDb(), -0.1);
}
