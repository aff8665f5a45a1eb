/*
 * Drives the plug-in block by block through hostProcessBlock and checks what reaches the outputs,
 * the meters and the engines. It covers each channel layout, no inputs, bypass, the boost meter's
 * hold and fall, the handover of user-interface edits to the audio thread, reset, processing
 * without allocation, and sample-for-sample agreement with engines run alone. Block supplies a
 * sine on each input and fills both outputs with 9.0 beforehand, so any sample the plug-in leaves
 * untouched is visible.
 */
#include "PluginFixture.h"

#include <array>
#include <cmath>

#include "plugin/BoostMeter.h"
#include "plugin/EngineParamMapping.h"
#include "support/AllocationCounter.h"
#include "support/SimdLevels.h"
#include "support/Signals.h"

namespace
{
constexpr int kBlock = 256;

struct Block
{
    std::vector<double> inL, inR, outL, outR;
    // The right input is half as loud as the left and slower, so a mix-up of channels shows in the
    // peaks.
    explicit Block(double level) : inL(kBlock), inR(kBlock), outL(kBlock, 9.0), outR(kBlock, 9.0)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            inL[static_cast<std::size_t>(i)] = level * std::sin(0.05 * i);
            inR[static_cast<std::size_t>(i)] = 0.5 * level * std::sin(0.03 * i);
        }
    }
    // Returns the largest absolute sample, or 0 for an empty or silent vector.
    double peak(const std::vector<double>& v) const
    {
        double p = 0.0;
        for (const double x : v)
            p = std::max(p, std::abs(x));
        return p;
    }
};
} // namespace

using BlockProcessingTest = PluginFixture;

TEST_F(BlockProcessingTest, NeutralSettingsPassEachLayoutThroughAndMeterIt)
{
    // Mono in, mono out; mono in, stereo out (both engines take the one input); stereo.
    for (const auto& [nIn, nOut] : {std::pair{1, 1}, std::pair{1, 2}, std::pair{2, 2}})
    {
        const auto plugin = make();
        start(*plugin, nIn, nOut);
        Block b(0.5);
        const double* in[2] = {b.inL.data(), b.inR.data()};
        double* out[2] = {b.outL.data(), b.outR.data()};
        plugin->hostProcessBlock(in, out, kBlock);

        SCOPED_TRACE(testing::Message() << nIn << "-" << nOut);
        const auto m = plugin->meters();
        EXPECT_GT(b.peak(b.outL), 0.3);
        EXPECT_NEAR(m.inL, b.peak(b.inL), 0.02);
        if (nOut == 1)
        {
            EXPECT_EQ(m.inR, 0.0f);
            EXPECT_EQ(m.outR, 0.0f);
            EXPECT_EQ(b.outR[0], 9.0) << "an unconnected output is not written";
        }
        else
        {
            // With one input, both engines take the left channel, so the right side must match the
            // left input's peak.
            const double expectedRight = nIn == 1 ? b.peak(b.inL) : b.peak(b.inR);
            EXPECT_NEAR(m.inR, expectedRight, 0.02);
            EXPECT_NEAR(b.peak(b.outR), expectedRight, 0.05);
        }
    }
}

TEST_F(BlockProcessingTest, WithoutInputsBothOutputsCarrySilenceAndMetersReadZero)
{
    const auto plugin = make();
    start(*plugin, 0, 2);
    Block b(0.5);
    double* out[2] = {b.outL.data(), b.outR.data()};
    // A null input array is passed when there are no inputs; both outputs must still be
    // overwritten with zeros despite the 9.0 fill.
    plugin->hostProcessBlock(nullptr, out, kBlock);
    for (int i = 0; i < kBlock; ++i)
    {
        EXPECT_EQ(b.outL[static_cast<std::size_t>(i)], 0.0);
        EXPECT_EQ(b.outR[static_cast<std::size_t>(i)], 0.0);
    }
    const auto m = plugin->meters();
    EXPECT_EQ(m.inL + m.inR + m.outL + m.outR, 0.0f);
}

TEST_F(BlockProcessingTest, BypassCopiesInputsSilencesTheRestAndKeepsTheMeters)
{
    const auto plugin = make();
    start(*plugin, 1, 2);
    Block loud(0.8);
    const double* in[1] = {loud.inL.data()};
    double* out[2] = {loud.outL.data(), loud.outR.data()};
    plugin->hostProcessBlock(in, out, kBlock);
    const auto before = plugin->meters();

    plugin->setBypassed(true);
    Block quiet(0.1);
    const double* qin[1] = {quiet.inL.data()};
    double* qout[2] = {quiet.outL.data(), quiet.outR.data()};
    plugin->hostProcessBlock(qin, qout, kBlock);
    // The one input is copied to the left output sample for sample, while the right output, which
    // has no input, is zeroed.
    EXPECT_EQ(quiet.outL, quiet.inL);
    EXPECT_EQ(quiet.outR, std::vector<double>(kBlock, 0.0));
    const auto after = plugin->meters();
    // The meters still show the loud 0.8 block rather than the quiet one, so processing in bypass
    // leaves them unchanged.
    EXPECT_EQ(after.inL, before.inL);
    EXPECT_EQ(after.outR, before.outR);
}

TEST_F(BlockProcessingTest, ABurstAfterSilenceShowsOnTheBoostMeter)
{
    const auto plugin = make();
    start(*plugin, 2, 2);
    setFromUi(*plugin, kTolve, 100.0);
    setFromUi(*plugin, kCharacterMode, 1.0);

    // The first half is silent, then both channels jump to 0.9 for the second half; the meter must
    // show this jump as more than 1.
    Block b(0.0);
    for (int i = kBlock / 2; i < kBlock; ++i)
        b.inL[static_cast<std::size_t>(i)] = b.inR[static_cast<std::size_t>(i)] = 0.9;
    const double* in[2] = {b.inL.data(), b.inR.data()};
    double* out[2] = {b.outL.data(), b.outR.data()};
    plugin->hostProcessBlock(in, out, kBlock);
    EXPECT_GT(plugin->meters().boost, 1.0f);
}

TEST(BoostMeter, HoldsTheLargestChangeAndFallsATenthOfADecibelPerBlock)
{
    // A change at least as large as the value held replaces it, as with 3 then -5, or -0.3 then
    // 0.3. With a smaller change the table expects a fall of 0.1 towards zero, as in -5 to -4.9, 2
    // to 1.9 and 1 to 0.9, and 0.05 stops at 0 rather than passing it.
    const struct
    {
        float held, change, next;
    } cases[] = {
        {0.0f, 3.0f, 3.0f},  {3.0f, -5.0f, -5.0f}, {-5.0f, 1.0f, -4.9f}, {2.0f, 0.0f, 1.9f},
        {0.05f, 0.0f, 0.0f}, {0.01f, 0.0f, 0.01f}, {-0.3f, 0.3f, 0.3f},  {1.0f, -0.5f, 0.9f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(BoostMeter::next(c.held, c.change), c.next, 1e-6f) << c.held << " then " << c.change;

    float held = 2.0f;
    int blocks = 0;
    // The cap of 100 ends the loop if the value stops falling. Falling from 2.0 takes 20 steps of
    // 0.1, and 21 allows one more step for float rounding.
    while (held > 0.0f && blocks < 100)
    {
        held = BoostMeter::next(held, 0.0f);
        ++blocks;
    }
    EXPECT_EQ(held, 0.0f) << "after " << blocks << " blocks";
    EXPECT_LE(blocks, 21);
}

TEST_F(BlockProcessingTest, ChangesFromTheUserInterfaceReachTheEnginesInOrderAtTheNextBlock)
{
    const auto plugin = make();
    start(*plugin);
    setFromUi(*plugin, kTolveDriveOn, 1.0);
    setFromUi(*plugin, kReleaseTime, 200.0); // switches the engines' automatic release off ...
    setFromUi(*plugin, kAutoRelease, 0.0);
    setFromUi(*plugin, kAutoRelease, 1.0); // ... and this switches it on again
    EXPECT_FALSE(plugin->engine(0).driveOn()) << "the audio thread owns the engines";

    // The queued edits are applied, in order, only after the flush's block, so automatic release
    // ends up switched on.
    flush(*plugin);
    for (int e = 0; e < 2; ++e)
    {
        EXPECT_TRUE(plugin->engine(e).driveOn());
        EXPECT_TRUE(plugin->engine(e).autoRelease());
    }
}

TEST_F(BlockProcessingTest, ProcessingAllocatesNothingAfterReset)
{
    // This AAX instance is prepared for 512 samples and then fed 256-sample blocks, with drive and
    // the release mode set.
    const auto plugin = make(fw::PluginFormat::Aax);
    start(*plugin, 1, 2, 48000.0, 512);
    setFromUi(*plugin, kTolveDriveOn, 1.0);
    setFromUi(*plugin, kTolveDriveAmount, 60.0);
    setFromUi(*plugin, kAutoReleaseMode, 1.0);
    Block b(0.7);
    const double* in[1] = {b.inL.data()};
    double* out[2] = {b.outL.data(), b.outR.data()};
    // The counter is created after start, so only what follows it is measured: the 20 blocks.
    AllocationCounter allocations;
    for (int i = 0; i < 20; ++i)
        plugin->hostProcessBlock(in, out, kBlock);
    EXPECT_EQ(allocations.count(), 0u);
}

TEST_F(BlockProcessingTest, ResetAppliesTheWholeRateAndEveryParameter)
{
    const auto plugin = make();
    setFromUi(*plugin, kFocusHPFFreq, 200.0);
    // A rate of 96000.7 reaches the engines as 96000, and the filter frequency set before reset
    // reaches them as well.
    start(*plugin, 2, 2, 96000.7, 128);
    EXPECT_EQ(plugin->engine(0).sampleRate(), 96000.0);
    // At 96000 the test expects a factor of 4.
    EXPECT_EQ(plugin->engine(1).factor(), 4);
    EXPECT_EQ(plugin->engine(1).focusHPFHz(), 200.0);
}

// Each layout gives what the plug-in's engines give run one after the other on
// their own: exactly at the baseline level, within rounding where multiply-adds are
// fused, whether the two channels run in lockstep (1-2, 2-2) or alone (1-1).
TEST_F(BlockProcessingTest, EveryLayoutGivesWhatItsEnginesGiveAlone)
{
    // The left input bursts to 0.9 for the first 400 of every 3000 frames and stays at 0.1
    // otherwise. The right input bursts to 0.6 for 900 of every 2200 frames and is silent
    // otherwise.
    constexpr std::size_t kFrames = 9000;
    std::vector<double> left(kFrames), right(kFrames);
    for (std::size_t i = 0; i < kFrames; ++i)
    {
        left[i] = (i % 3000 < 400 ? 0.9 : 0.1) * std::sin(0.07 * static_cast<double>(i));
        right[i] = (i % 2200 < 900 ? 0.6 : 0.0) * std::sin(0.31 * static_cast<double>(i));
    }
    for (const fw::SimdLevel level : simd::availableLevels())
        for (const char* preset : {"Init", "Heavy Smash", "Snare Crack"})
            for (const auto& [nIn, nOut] : {std::pair{1, 1}, std::pair{1, 2}, std::pair{2, 2}})
            {
                SCOPED_TRACE(testing::Message() << fw::simdLevelName(level) << ", " << preset << ", " << nIn << "-"
                                                << nOut);
                const simd::ScopedLevel scoped(level);
                const auto plugin = make();
                start(*plugin, nIn, nOut, 48000.0, 512);
                ASSERT_TRUE(plugin->loadPresetNamed(preset));
                flush(*plugin);
                // Two stand-alone engines get the same rate, block size and every parameter value,
                // with the current output gain passed along for each.
                std::array<TolvesEngine, 2> alone;
                for (TolvesEngine& engine : alone)
                {
                    engine.setSampleRate(48000.0);
                    engine.prepare(512);
                    for (int index = 0; index < plugin->paramCount(); ++index)
                        applyParamToEngine(engine, index, plugin->param(index).value(),
                                           plugin->param(kOutputGain).value());
                }
                // The flush ran both engines one frame on silence.
                const double silence[1] = {0.0};
                // Running them one frame on silence keeps their state in step with the plug-in's
                // engines.
                double ignored[1];
                for (TolvesEngine& engine : alone)
                {
                    const double* in[] = {silence};
                    double* out[] = {ignored};
                    engine.processBlock(in, out, 1);
                }

                std::vector<double> outL(kFrames), outR(kFrames, 9.0), wantL(kFrames), wantR(kFrames);
                // Block sizes follow size = size × 7 mod 601 + 1, giving 1, 8, 57, 400, 397 and so
                // on, always between 1 and 601 and cut to what remains, so odd sizes and single
                // frames are covered.
                for (std::size_t done = 0, size = 1; done < kFrames; size = size * 7 % 601 + 1)
                {
                    const int n = static_cast<int>(std::min(size, kFrames - done));
                    const double* in[2] = {left.data() + done, right.data() + done};
                    double* out[2] = {outL.data() + done, outR.data() + done};
                    plugin->hostProcessBlock(in, out, n);
                    for (int c = 0; c < nOut; ++c)
                    {
                        // An output with no input of its own is fed from input 0, as in the 1-2
                        // layout.
                        const double* source[] = {c < nIn ? in[c] : in[0]};
                        double* result[] = {(c == 0 ? wantL : wantR).data() + done};
                        alone[static_cast<std::size_t>(c)].processBlock(source, result, n);
                    }
                    done += static_cast<std::size_t>(n);
                }
                // Levels other than the baseline are allowed a difference of 1e-9 per sample.
                const double tolerance = level == fw::SimdLevel::Baseline ? 0.0 : 1e-9;
                for (std::size_t i = 0; i < kFrames; ++i)
                {
                    ASSERT_NEAR(outL[i], wantL[i], tolerance) << i;
                    // The right side is compared only when it is an output; in the 1-1 layout,
                    // outR keeps its 9.0 fill.
                    if (nOut == 2)
                    {
                        ASSERT_NEAR(outR[i], wantR[i], tolerance) << i;
                    }
                }
            }
}
