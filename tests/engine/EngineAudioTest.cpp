/*
 * Tests TolvesEngine's audio path and scope capture, and TolvesEnginePair running two engines
 * together. Helpers build a repeatable drum-like signal, feed an engine through processBlock in
 * cycles of given block sizes, and build a reference from a bare fw::Oversampler that only copies
 * its up-sampled samples. With neutral settings, the engine's block path must equal that
 * reference. Most tests compare two runs on the same input: different block sizes, the block path
 * against processSample inside the oversampler, in-place against separate buffers, and the pair
 * against each engine alone. Engines are configured with setSampleRate, then prepare, then
 * parameters, and several tests read public members such as the peaks, gain change and scope
 * counters directly.
 */
#include "engine/TolvesEngine.h"
#include "engine/TolvesEnginePair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "framework/dsp/Oversampler.h"
#include "framework/dsp/ScopedFlushToZero.h"
#include "support/AllocationCounter.h"
#include "support/SimdLevels.h"
#include "support/Signals.h"

namespace
{
using Setup = std::function<void(TolvesEngine&)>;

// Decaying noise bursts on a low tone, four per second, peaking at `level`.
std::vector<double> drums(double rate, std::size_t n, double level = 0.9)
{
    // The fixed seed makes every call with the same arguments return the same signal.
    std::mt19937 random(21);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<double> x(n);
    // A beat is a quarter second, for example 11025 samples at 44100 Hz. Because t restarts each
    // beat, each burst decays as exp(-30t), to about 0.0006 of its start by the next beat.
    const auto beat = static_cast<std::size_t>(rate / 4.0);
    for (std::size_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(i % beat) / rate;
        const double tone = 0.2 * std::sin(2.0 * std::numbers::pi * 70.0 * static_cast<double>(i) / rate);
        // The tone (0.2) and the noise (0.8) add up to at most 1, so `level` bounds the peak.
        x[i] = level * (tone + 0.8 * std::exp(-t * 30.0) * noise(random));
    }
    return x;
}

// Processes `in` in consecutive blocks of the given sizes (cycled).
std::vector<double> processInBlocks(TolvesEngine& e, const std::vector<double>& in, const std::vector<int>& sizes)
{
    std::vector<double> out(in.size());
    std::size_t done = 0;
    for (std::size_t b = 0; done < in.size(); ++b)
    {
        // Sizes are cycled by b modulo their count, and the last block is cut to whatever input
        // remains.
        const int n = std::min(sizes[b % sizes.size()], static_cast<int>(in.size() - done));
        const double* inputs[] = {in.data() + done};
        double* outputs[] = {out.data() + done};
        e.processBlock(inputs, outputs, n);
        done += static_cast<std::size_t>(n);
    }
    return out;
}

std::vector<double> identityRoundTrip(int factor, int maxBlock, const std::vector<double>& in, int blockSize)
{
    // The inner callback copies the up-sampled samples unchanged, so any difference from the input
    // comes from the resampling alone.
    fw::Oversampler os;
    os.setFactor(factor);
    os.reset(maxBlock);
    std::vector<double> out(in.size());
    for (std::size_t done = 0; done < in.size(); done += static_cast<std::size_t>(blockSize))
    {
        // Cuts blocks the same way as processInBlocks, so a reference and an engine run line up
        // block for block.
        const int n = std::min(blockSize, static_cast<int>(in.size() - done));
        os.processBlock(in.data() + done, out.data() + done, n,
                        [](const double* up, double* upOut, int nUp) { std::copy(up, up + nUp, upOut); });
    }
    return out;
}

struct Rings
{
    std::vector<float> input, gain;
};

Rings rings(TolvesEngine& e)
{
    Rings r;
    // copyScopeRings fills both vectors oldest point first, as the ring test further down shows.
    e.copyScopeRings(r.input, r.gain);
    return r;
}

// Moves Tolve, all three focus filters, detector mode and times, mix and output gain away from
// neutral at once.
void shaping(TolvesEngine& e)
{
    e.setTolve(0.8);
    e.setFocusHPFFreq(80.0);
    e.setFocusLPFFreq(9000.0);
    e.setFocusBellFreq(2500.0);
    e.setFocusBellGain(6.0);
    e.setFocusBellQ(2.0);
    e.setDetectorMode(1);
    e.setAttackTime(2.0);
    e.setPeakLength(15.0);
    e.setMix(0.7);
    e.setOutputGain(-2.0);
}

void drive(TolvesEngine& e, int mode, double amount)
{
    e.setDriveOn(true);
    e.setDriveMode(mode);
    e.setDriveAmount(amount);
}

struct Named
{
    std::string name;
    Setup setup;
};

// Built once as a static. Each variant starts from shaping and adds one difference: a drive mode,
// delta, a negative Tolve with detector mode 0, or a fixed release at full mix.
const std::vector<Named>& shapedVariants()
{
    static const std::vector<Named> variants = {
        {"drive off", [](TolvesEngine& e) { shaping(e); }},
        {"clean drive", [](TolvesEngine& e) { shaping(e); drive(e, 0, 0.6); }},
        {"warm drive, delta", [](TolvesEngine& e) { shaping(e); drive(e, 1, 1.0); e.setDelta(true); }},
        {"dirty drive, softening", [](TolvesEngine& e) { shaping(e); drive(e, 2, 0.4); e.setTolve(-0.9); e.setDetectorMode(0); }},
        {"punchy, fixed release", [](TolvesEngine& e) { shaping(e); e.setDetectorMode(1); e.setReleaseTime(20.0); e.setMix(1.0); }},
    };
    return variants;
}
} // namespace

TEST(EngineAudio, NeutralSettingsReturnTheInputExactly)
{
    TolvesEngine e;
    e.setSampleRate(44100);
    e.prepare(512);
    // The input runs at eight times 44100 and peaks up to 3.0, far past ±1, yet neutral settings
    // must return every sample bit-exactly.
    const auto x = drums(352800, 20000, 3.0);
    for (const double v : x)
        ASSERT_EQ(e.processSample(v), v);

    // Through the block path the engine is then exactly the oversampler's round trip.
    TolvesEngine blocks;
    blocks.setSampleRate(44100);
    blocks.prepare(512);
    const auto in = drums(44100, 6000);
    // At 44100 Hz the engine oversamples by 8, so the block path must equal an 8x copy-only round
    // trip.
    EXPECT_EQ(processInBlocks(blocks, in, {512}), identityRoundTrip(8, 512, in, 512));
}

TEST(EngineAudio, MixAndDeltaCombineDryAndProcessed)
{
    struct Case
    {
        double mix;
        bool delta;
        std::function<double(double x, double y)> expected;
    };
    // Each case gives the expected output from the dry sample x and the fully processed sample y.
    // Without delta this is a straight crossfade. With delta, full mix gives y - x and half mix
    // gives y / 2.
    const Case cases[] = {
        {0.0, false, [](double x, double) { return x; }},
        {0.5, false, [](double x, double y) { return (x + y) / 2.0; }},
        {1.0, false, [](double, double y) { return y; }},
        {0.0, true, [](double x, double) { return x; }},
        {0.5, true, [](double, double y) { return y / 2.0; }},
        {1.0, true, [](double x, double y) { return y - x; }},
    };
    const auto x = drums(352800, 30000);
    for (const Case& c : cases)
    {
        // Both engines get identical settings apart from mix and delta and are fed the same
        // samples. y is therefore what `mixed` would give at full mix, provided mix and delta do
        // not feed back into the processing.
        TolvesEngine processed, mixed; // in lock step: `processed` gives y
        for (TolvesEngine* e : {&processed, &mixed})
        {
            e->setSampleRate(44100);
            shaping(*e);
            drive(*e, 0, 0.5);
        }
        processed.setMix(1.0);
        mixed.setMix(c.mix);
        mixed.setDelta(c.delta);
        double largestChange = 0.0;
        for (const double v : x)
        {
            const double y = processed.processSample(v);
            const double out = mixed.processSample(v);
            largestChange = std::max(largestChange, std::fabs(y - v));
            // At mix 0 the dry sample must come back bit-exactly, which is tighter than the 1e-12
            // tolerance used elsewhere.
            if (c.mix == 0.0)
                ASSERT_EQ(out, v);
            else
                ASSERT_NEAR(out, c.expected(v, y), 1e-12) << "mix " << c.mix << ", delta " << c.delta;
        }
        // Ensures the cases are not passed trivially by processing that barely alters the signal.
        EXPECT_GT(largestChange, 0.1) << "the processing should change the signal";
    }

    TolvesEngine deltaOnly; // neutral processing with delta: nothing changes, nothing comes out
    deltaOnly.setSampleRate(44100);
    deltaOnly.setDelta(true);
    // With neutral processing y equals x, so delta's y - x is exactly zero.
    for (const double v : x)
        ASSERT_EQ(deltaOnly.processSample(v), 0.0);
}

TEST(EngineAudio, BlockSizesDoNotChangeTheResult)
{
    const auto in = drums(44100, 4096);
    std::mt19937 random(9);
    // Random block sizes from 1 to 700, drawn once so every variant meets the same cut.
    std::uniform_int_distribution<int> size(1, 700);
    std::vector<int> randomSizes(64);
    for (int& s : randomSizes)
        s = size(random);

    for (const Named& variant : shapedVariants())
    {
        struct Run
        {
            int prepared;
            std::vector<int> sizes;
        };
        // The runs are one whole block, random sizes, single samples, and a 4096 block sent to an
        // engine prepared for only 256, which must split it into chunks.
        const Run runs[] = {{4096, {4096}}, {4096, randomSizes}, {4096, {1}}, {256, {4096}}};
        std::vector<double> firstOut;
        double firstPeakIn = 0, firstPeakOut = 0, firstGainChange = 0;
        Rings firstRings;
        for (const Run& run : runs)
        {
            TolvesEngine e;
            e.setSampleRate(44100);
            e.prepare(run.prepared);
            variant.setup(e);
            const auto out = processInBlocks(e, in, run.sizes);
            // The first run becomes the reference. Its gain change must be non-zero so the
            // comparisons are not vacuous.
            if (firstOut.empty())
            {
                firstOut = out;
                firstPeakIn = e.mInputPeak;
                firstPeakOut = e.mOutputPeak;
                firstGainChange = e.mMaxGainChangeDb.load();
                firstRings = rings(e);
                EXPECT_NE(firstGainChange, 0.0);
                continue;
            }
            // Equality is exact for output, peaks, gain change and rings, so block boundaries may
            // not change even the rounding.
            EXPECT_EQ(out, firstOut) << variant.name << ", blocks of " << run.sizes.front();
            EXPECT_EQ(e.mInputPeak, firstPeakIn) << variant.name;
            EXPECT_EQ(e.mOutputPeak, firstPeakOut) << variant.name;
            EXPECT_EQ(e.mMaxGainChangeDb.load(), firstGainChange) << variant.name;
            const Rings r = rings(e);
            EXPECT_EQ(r.input, firstRings.input) << variant.name;
            EXPECT_EQ(r.gain, firstRings.gain) << variant.name;
        }
    }
}

// The block path against processSample run sample by sample through the same
// oversampler: output, peaks, gain change and rings agree to 1e-9.
TEST(EngineAudio, BlockPathMatchesProcessSample)
{
    std::vector<Named> variants = shapedVariants();
    // Full boost against ±1 dB limits keeps the gain pinned at its limits for much of the signal.
    variants.push_back({"all limits", [](TolvesEngine& e) {
                            shaping(e);
                            e.setTolve(1.0);
                            e.setUpperGainLimit(1.0);
                            e.setLowerGainLimit(-1.0);
                        }});
    const auto in = drums(44100, 8192, 1.5);
    // A relative tolerance of 1e-9 with a 1e-15 floor, so values at or near zero still compare.
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::fabs(b) + 1e-15; };
    for (const Named& variant : variants)
    {
        TolvesEngine blocks, samples;
        for (TolvesEngine* e : {&blocks, &samples})
        {
            e->setSampleRate(44100);
            e->prepare(512);
            variant.setup(*e);
        }
        const auto blockOut = processInBlocks(blocks, in, {512});

        // Same factor and prepared size as the engine at 44100 Hz. `samples` runs processSample on
        // every up-sampled sample, so only the engine's block code differs from this path.
        fw::Oversampler os;
        os.setFactor(8);
        os.reset(512);
        std::vector<double> sampleOut(in.size());
        for (std::size_t done = 0; done < in.size(); done += 512)
            os.processBlock(in.data() + done, sampleOut.data() + done, 512, [&](const double* up, double* upOut, int n) {
                for (int i = 0; i < n; ++i)
                    upOut[i] = samples.processSample(up[i]);
            });

        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_PRED2(near, blockOut[i], sampleOut[i]) << variant.name << " at " << i;
        // The input peak must match exactly, while the output peak and gain change pass through
        // arithmetic that may round differently and only need to be near.
        EXPECT_EQ(blocks.mInputPeak, samples.mInputPeak) << variant.name;
        EXPECT_PRED2(near, blocks.mOutputPeak, samples.mOutputPeak) << variant.name;
        EXPECT_PRED2(near, blocks.mMaxGainChangeDb.load(), samples.mMaxGainChangeDb.load()) << variant.name;
        EXPECT_EQ(blocks.mScopeIndex, samples.mScopeIndex);
        EXPECT_EQ(blocks.mScopeDecimation, samples.mScopeDecimation);
        const Rings a = rings(blocks), b = rings(samples);
        EXPECT_EQ(a.input, b.input) << variant.name;
        // Gain points are floats and are compared to a relative 1e-6 of the sample-path value.
        for (int i = 0; i < kScopePoints; ++i)
            ASSERT_NEAR(a.gain[i], b.gain[i], 1e-6f * b.gain[i]) << variant.name << " point " << i;
    }
}

TEST(EngineAudio, EqualCutAndBoostKeepTheFirst)
{
    // With limits of +-20 dB both reach exactly 20 dB from 0 dB; whichever the
    // engine met first stays until the value is zeroed. Bursts out of silence
    // drive the envelope ratio far past both limits.
    TolvesEngine e;
    e.setSampleRate(44100);
    e.prepare(512);
    shaping(e);
    e.setReleaseTime(20.0);
    e.setUpperGainLimit(20.0);
    e.setLowerGainLimit(-20.0);
    e.setTolve(1.0);
    std::vector<double> in = drums(44100, 22050, 1.0);
    // Zeroes the first 8000 of every 11025 samples, leaving two 3025-sample bursts per second,
    // each rising out of silence.
    for (std::size_t i = 0; i < in.size(); ++i)
        if (i % 11025 < 8000)
            in[i] = 0.0;
    processInBlocks(e, in, {512});
    // Full boost reaches exactly the +20 dB limit.
    ASSERT_EQ(e.mMaxGainChangeDb.load(), 20.0);
    // Full cut now reaches -20 dB, the same magnitude, which must not replace the +20 already
    // stored.
    e.setTolve(-1.0);
    processInBlocks(e, in, {512});
    EXPECT_EQ(e.mMaxGainChangeDb.load(), 20.0);
    {
        // Clears the stored value while holding mScopeMutex. The next run then stores the first
        // limit it meets, which is -20.
        std::lock_guard lock(e.mScopeMutex);
        e.mMaxGainChangeDb = 0.0;
    }
    processInBlocks(e, in, {512});
    EXPECT_EQ(e.mMaxGainChangeDb.load(), -20.0);
}

TEST(EngineAudio, InPlaceBuffersGiveTheSameResult)
{
    const auto in = drums(44100, 3000);
    for (const double rate : {0.0, 44100.0}) // 1x before the first sample rate, then 8x
    {
        TolvesEngine separate, inPlace;
        for (TolvesEngine* e : {&separate, &inPlace})
        {
            if (rate > 0.0)
                e->setSampleRate(rate);
            e->prepare(512);
            shaping(*e);
            drive(*e, 0, 0.5);
        }
        // The reference uses separate input and output buffers, and the same settings are then run
        // in place.
        const auto expected = processInBlocks(separate, in, {512});
        std::vector<double> buffer = in;
        for (std::size_t done = 0; done < buffer.size(); done += 512)
        {
            const int n = std::min(512, static_cast<int>(buffer.size() - done));
            const double* inputs[] = {buffer.data() + done};
            // Input and output point at the same memory, so the engine must read each block before
            // overwriting it.
            double* outputs[] = {buffer.data() + done};
            inPlace.processBlock(inputs, outputs, n);
        }
        EXPECT_EQ(buffer, expected) << rate;
    }
}

TEST(EngineAudio, FactorChangesFollowTheRateAndPrepareClearsTheOversampler)
{
    TolvesEngine e;
    const auto in = signals::sine(1000.0, 44100.0, 4096, 0.8);
    const struct
    {
        double rate;
        int factor;
    } steps[] = {{44100, 8}, {88100, 4}, {192000, 2}, {96000, 4}, {44100, 8}};
    for (const auto& step : steps)
    {
        e.setSampleRate(step.rate);
        e.prepare(512);
        ASSERT_EQ(e.oversampler().factor(), step.factor) << step.rate;
        // Each step must equal a fresh oversampler's round trip, so prepare clears any state left
        // from the previous factor.
        EXPECT_EQ(processInBlocks(e, in, {512}), identityRoundTrip(step.factor, 512, in, 512)) << step.rate;
    }
}

TEST(EngineAudio, AnAbsentInputRunsTheChainOnSilenceAtTheHostRate)
{
    TolvesEngine absent, twin;
    for (TolvesEngine* e : {&absent, &twin})
    {
        e->setSampleRate(44100);
        e->prepare(512);
        shaping(*e);
        drive(*e, 0, 1.0);
    }
    // Leave some energy in the filters and followers first.
    for (const double v : drums(352800, 5000))
    {
        absent.processSample(v);
        twin.processSample(v);
    }
    std::vector<double> out(700, 1.0);
    // A null channel pointer here, then a null array of channels in the second call.
    const double* noInput[] = {nullptr};
    double* outputs[] = {out.data()};
    absent.processBlock(noInput, outputs, 700);
    // The output is cleared to zero, overwriting the 1.0 fill.
    for (const double v : out)
        EXPECT_EQ(v, 0.0);
    absent.processBlock(nullptr, outputs, 700);
    // Two absent calls of 700 frames advance the chain as far as 1400 zero samples through
    // processSample, which is one chain step per host frame.
    for (int i = 0; i < 1400; ++i)
        twin.processSample(0.0);

    // The chain advanced by exactly 1400 samples.
    for (const double v : drums(352800, 3000))
        ASSERT_EQ(absent.processSample(v), twin.processSample(v));

    // The oversampler was not touched: with neutral settings the engine is still
    // the round trip of a fresh oversampler.
    TolvesEngine neutral;
    neutral.setSampleRate(44100);
    neutral.prepare(512);
    // A null input on a fresh engine must leave its oversampler as if unused.
    neutral.processBlock(nullptr, outputs, 700);
    const auto in = drums(44100, 2048);
    EXPECT_EQ(processInBlocks(neutral, in, {512}), identityRoundTrip(8, 512, in, 512));
}

TEST(EngineCapture, OnePointEvery176WorkingSamplesAt44100)
{
    TolvesEngine e;
    e.setSampleRate(44100);
    e.prepare(512);
    e.setTolve(0.5);
    // Starting at 1 makes 175 samples, one short of the 176-sample interval, so no point is
    // written yet.
    for (int i = 1; i < 176; ++i)
        e.processSample(0.25);
    EXPECT_EQ(e.mScopeIndex, 0);
    // The 176th sample writes a point and resets the counter to zero.
    e.processSample(0.375);
    EXPECT_EQ(e.mScopeIndex, 1);
    EXPECT_EQ(e.mScopeDecimation, 0);
    const Rings r = rings(e);
    EXPECT_EQ(r.input.back(), 0.375f); // newest point last
    EXPECT_GT(r.gain.back(), 0.0f);

    // 10000 points later the index is back where it started.
    const auto in = drums(44100, 220000);
    std::vector<int> sizes = {512};
    TolvesEngine wrap;
    wrap.setSampleRate(44100);
    wrap.prepare(512);
    processInBlocks(wrap, in, sizes);
    EXPECT_EQ(wrap.mScopeIndex, 0);
    EXPECT_EQ(wrap.mScopeDecimation, 0);
    EXPECT_NE(rings(wrap).input, std::vector<float>(kScopePoints, 0.0f));

    // prepare refills the rings and rewinds the index, not the decimation counter.
    wrap.processSample(0.5);
    wrap.prepare(256);
    EXPECT_EQ(wrap.mScopeIndex, 0);
    EXPECT_EQ(wrap.mScopeDecimation, 1);
    const Rings cleared = rings(wrap);
    EXPECT_EQ(cleared.input, std::vector<float>(kScopePoints, 0.0f));
    EXPECT_EQ(cleared.gain, std::vector<float>(kScopePoints, 1.0f));
}

TEST(EngineCapture, ACounterPastAShorterIntervalWritesAtOnce)
{
    // 48 kHz takes a point every 192 working samples, 44.1 kHz every 176; the
    // counter carries over a rate change and may already be past the new interval.
    TolvesEngine bySample, byBlock;
    for (TolvesEngine* e : {&bySample, &byBlock})
    {
        e->setSampleRate(48000);
        e->prepare(64);
        // 180 samples at 48 kHz stay below its 192 interval, so no point is written and the
        // counter stands at 180.
        for (int i = 0; i < 180; ++i)
            e->processSample(0.1);
        // At 44.1 kHz the interval drops to 176, which the carried-over count of 180 already
        // exceeds.
        e->setSampleRate(44100);
        e->prepare(64);
    }
    bySample.processSample(0.2);
    EXPECT_EQ(bySample.mScopeIndex, 1);
    EXPECT_EQ(bySample.mScopeDecimation, 0);

    const std::vector<double> one = {0.2};
    processInBlocks(byBlock, one, {1}); // eight working samples, the first one a point
    EXPECT_EQ(byBlock.mScopeIndex, 1);
    // After the immediate point, the remaining seven working samples of the host frame count the
    // decimation up to 7.
    EXPECT_EQ(byBlock.mScopeDecimation, 7);
}

TEST(EngineCapture, RingsReadOldestFirstAndScrollInSilence)
{
    // Without a sample rate every working sample is a point.
    TolvesEngine e;
    // Dividing by 16384 keeps every value exact in float. kScopePoints + 3 points wrap the index
    // round to 3.
    for (int i = 1; i <= kScopePoints + 3; ++i)
        e.processSample(i / 16384.0);
    EXPECT_EQ(e.mScopeIndex, 3);

    // A wrong-sized input vector and an empty gain vector are both resized to kScopePoints.
    std::vector<float> input(10, 9.0f), gain;
    e.copyScopeRings(input, gain);
    ASSERT_EQ(input.size(), static_cast<std::size_t>(kScopePoints));
    ASSERT_EQ(gain.size(), static_cast<std::size_t>(kScopePoints));
    // Read oldest first, the values 1 to 3 have been overwritten, so entry i holds the value i +
    // 4.
    for (int i = 0; i < kScopePoints; ++i)
        ASSERT_EQ(input[i], (i + 4) / 16384.0f) << i;

    // Zero and negative counts push nothing.
    e.pushScopeSilence(0);
    e.pushScopeSilence(-4);
    EXPECT_EQ(e.mScopeIndex, 3);
    // Three silent points, each with input 0 and gain 1, move the index from 3 to 6.
    e.pushScopeSilence(3);
    EXPECT_EQ(e.mScopeIndex, 6);
    // Longer vectors keep their length and their extra tail is cleared. The three silent points
    // pushed out 4 to 6, so the oldest value is now 7.
    std::vector<float> longInput(kScopePoints + 50, 5.0f), longGain(kScopePoints + 50, 5.0f);
    e.copyScopeRings(longInput, longGain);
    EXPECT_EQ(longInput[0], 7 / 16384.0f);
    for (int i = kScopePoints - 3; i < kScopePoints; ++i)
    {
        EXPECT_EQ(longInput[i], 0.0f);
        EXPECT_EQ(longGain[i], 1.0f);
    }
    for (int i = kScopePoints; i < kScopePoints + 50; ++i)
        EXPECT_EQ(longInput[i], 0.0f); // entries past the ring are cleared
}

TEST(EngineCapture, WorksBeforeTheFirstPrepare)
{
    TolvesEngine e;
    const auto in = drums(44100, 1000);
    // With neither sample rate nor prepare the engine runs at 1x, so neutral settings return the
    // input unchanged.
    EXPECT_EQ(processInBlocks(e, in, {300}), in); // 1x, neutral
    // At 1x every host sample is a point, so 1000 samples advance the index by 1000 and stamp the
    // process time.
    EXPECT_EQ(e.mScopeIndex, 1000);
    EXPECT_GT(e.mLastProcessTime.load(), 0);
    EXPECT_EQ(rings(e).input.back(), static_cast<float>(in.back()));
}

TEST(EngineAudio, StaysFiniteAndNormalAtTheExtremes)
{
    // Flush-to-zero is on as in block processing, and denormals in the output still fail the
    // check.
    fw::ScopedFlushToZero flushToZero;
    // Each case sets full boost or full softening, plus one parameter pushed to its limit.
    const std::vector<Named> extremes = {
        {"boost", [](TolvesEngine& e) { e.setTolve(1.0); }},
        {"soften", [](TolvesEngine& e) { e.setTolve(-1.0); }},
        {"narrow limits", [](TolvesEngine& e) { e.setTolve(1.0); e.setUpperGainLimit(1.0); e.setLowerGainLimit(-1.0); }},
        {"closed focus", [](TolvesEngine& e) { e.setTolve(1.0); e.setFocusHPFFreq(20000.0); e.setFocusLPFFreq(20.0); }},
        {"low bell", [](TolvesEngine& e) { e.setTolve(-1.0); e.setFocusBellFreq(20.0); e.setFocusBellGain(12.0); e.setFocusBellQ(10.0); }},
        {"high bell", [](TolvesEngine& e) { e.setTolve(1.0); e.setFocusBellFreq(20000.0); e.setFocusBellGain(-12.0); e.setFocusBellQ(0.1); }},
        {"clean drive", [](TolvesEngine& e) { e.setTolve(1.0); drive(e, 0, 1.0); }},
        {"warm drive", [](TolvesEngine& e) { e.setTolve(1.0); drive(e, 1, 1.0); }},
        {"dirty drive", [](TolvesEngine& e) { e.setTolve(1.0); drive(e, 2, 1.0); }},
        {"output +12, delta", [](TolvesEngine& e) { e.setTolve(1.0); e.setOutputGain(12.0); e.setDelta(true); e.setMix(0.5); }},
        {"output -12, mix 0", [](TolvesEngine& e) { e.setTolve(-1.0); e.setOutputGain(-12.0); e.setMix(0.0); }},
        {"shortest times", [](TolvesEngine& e) { e.setTolve(1.0); e.setReleaseTime(0.0); e.setAttackTime(0.0); e.setPeakLength(0.0); }},
        {"longest times", [](TolvesEngine& e) { e.setTolve(1.0); e.setReleaseTime(5000.0); e.setAttackTime(100.0); e.setPeakLength(300.0); }},
        {"punchy", [](TolvesEngine& e) { e.setTolve(1.0); e.setDetectorMode(1); e.setReleaseTime(1.0); }},
        {"smooth", [](TolvesEngine& e) { e.setTolve(-1.0); e.setDetectorMode(2); }},
        {"auto time", [](TolvesEngine& e) { e.setTolve(1.0); e.setAutoReleaseMode(1); drive(e, 0, 0.5); }},
        {"slowest tempo", [](TolvesEngine& e) { e.setTolve(1.0); e.setHostTempo(1.0); }},
        {"fastest tempo", [](TolvesEngine& e) { e.setTolve(-1.0); e.setHostTempo(1000.0); }},
    };
    for (const double rate : {44100.0, 192000.0})
    {
        // A quarter second at level 4 followed by silence, up to 2.5 s in total.
        std::vector<double> in = drums(rate, static_cast<std::size_t>(rate / 4), 4.0); // a loud burst ...
        in.resize(static_cast<std::size_t>(rate * 2.5), 0.0);                         // ... then silence
        for (const Named& extreme : extremes)
        {
            TolvesEngine e;
            e.setSampleRate(rate);
            e.prepare(512);
            extreme.setup(e);
            const auto out = processInBlocks(e, in, {512});
            // Every output sample must be normal or zero, with no NaN, infinity or denormal.
            EXPECT_TRUE(signals::allNormalOrZero(out.data(), out.size())) << extreme.name << " at " << rate;
            EXPECT_TRUE(std::isfinite(e.mOutputPeak)) << extreme.name;
            EXPECT_TRUE(std::isfinite(e.mMaxGainChangeDb.load())) << extreme.name;
            // The loudest of the last 1000 samples by magnitude must fall below 1e-6, showing the
            // tail has decayed.
            const double tail = *std::max_element(out.end() - 1000, out.end(),
                                                  [](double a, double b) { return std::fabs(a) < std::fabs(b); });
            EXPECT_LT(std::fabs(tail), 1e-6) << extreme.name << ": the output did not settle";
        }
    }
}

TEST(EngineAudio, ProcessingAllocatesNothingAfterPrepare)
{
    TolvesEngine e;
    e.setSampleRate(44100);
    e.prepare(512);
    shaping(e);
    drive(e, 0, 0.7);
    e.setAutoReleaseMode(1);
    const auto in = drums(44100, 2048);
    std::vector<double> out(in.size());
    const double* inputs[] = {in.data()};
    double* outputs[] = {out.data()};

    // Counts allocations made from here on, across every kind of call below.
    AllocationCounter counter;
    e.processBlock(inputs, outputs, 512);
    e.processBlock(inputs, outputs, 2048); // longer than prepared: handled in chunks
    // No input at all, followed by a drive mode change between blocks.
    e.processBlock(nullptr, outputs, 300);
    e.setDriveMode(1);
    e.processBlock(inputs, outputs, 100);
    e.processSample(0.3);
    e.pushScopeSilence(40);
    EXPECT_EQ(counter.count(), 0u);
}

// ---------------------------------------------------------------------------
// Two engines in lockstep

namespace
{
struct PairRun
{
    std::vector<double> outL, outR;
    std::vector<double> peaks; // input and output peak of each engine after every block
};

// Runs two differently fed engines over `frames` host frames in blocks of random
// sizes, reading and zeroing the peaks after each block as block processing does.
// `lockstep` runs them as a pair, except every fifth block, which each engine runs
// on its own, so the pair must leave and take up each engine's own state.
PairRun runPair(std::array<TolvesEngine, 2>& e, const std::vector<double>& inL, const std::vector<double>& inR,
                bool lockstep, TolvesEnginePair& pair)
{
    PairRun run{std::vector<double>(inL.size()), std::vector<double>(inR.size()), {}};
    // Reseeded on every call, so the lockstep run and the separate run cut identical block sizes.
    std::mt19937 random(31);
    std::uniform_int_distribution<int> size(1, 700);
    for (std::size_t done = 0, b = 0; done < inL.size(); ++b)
    {
        const int n = std::min(size(random), static_cast<int>(inL.size() - done));
        // Every fifth block is run by each engine alone, even in lockstep mode.
        if (lockstep && b % 5 != 4)
            pair.processBlock(e[0], e[1], inL.data() + done, inR.data() + done, run.outL.data() + done,
                              run.outR.data() + done, n);
        else
            for (int c = 0; c < 2; ++c)
            {
                const double* in[] = {(c == 0 ? inL : inR).data() + done};
                double* out[] = {(c == 0 ? run.outL : run.outR).data() + done};
                e[static_cast<std::size_t>(c)].processBlock(in, out, n);
            }
        // Peaks are zeroed after each block, so every recorded value is the peak of that block
        // alone.
        for (TolvesEngine& engine : e)
        {
            run.peaks.push_back(engine.mInputPeak);
            run.peaks.push_back(engine.mOutputPeak);
            engine.mInputPeak = engine.mOutputPeak = 0.0;
        }
        done += static_cast<std::size_t>(n);
    }
    return run;
}

// Exact at the baseline level; within rounding where multiply-adds are fused.
void expectSame(fw::SimdLevel level, double got, double want, const std::string& what)
{
    // The baseline level must match exactly. Other levels allow a relative 1e-9, which becomes an
    // absolute 1e-9 when |want| is below 1.
    if (level == fw::SimdLevel::Baseline)
        ASSERT_EQ(got, want) << what;
    else
        ASSERT_NEAR(got, want, 1e-9 * std::max(1.0, std::fabs(want))) << what;
}

// Compares state left after a run: gain change, both envelopes, the Auto Time mean, release, scope
// counters, process time stamp and rings.
void expectSameEngines(fw::SimdLevel level, TolvesEngine& got, TolvesEngine& want, const std::string& what)
{
    expectSame(level, got.mMaxGainChangeDb.load(), want.mMaxGainChangeDb.load(), what + ": gain change");
    expectSame(level, got.detector().fast.value, want.detector().fast.value, what + ": fast envelope");
    expectSame(level, got.detector().slow.value, want.detector().slow.value, what + ": slow envelope");
    expectSame(level, got.meanPower(), want.meanPower(), what + ": Auto Time mean");
    expectSame(level, got.detector().releaseMs, want.detector().releaseMs, what + ": release");
    EXPECT_EQ(got.mScopeIndex, want.mScopeIndex) << what;
    EXPECT_EQ(got.mScopeDecimation, want.mScopeDecimation) << what;
    EXPECT_GT(got.mLastProcessTime.load(), 0) << what;
    const Rings a = rings(got), b = rings(want);
    EXPECT_EQ(a.input, b.input) << what;
    for (int i = 0; i < kScopePoints; ++i)
        ASSERT_NEAR(a.gain[i], b.gain[i], level == fw::SimdLevel::Baseline ? 0.0f : 1e-6f * b.gain[i])
            << what << ", point " << i;
}
} // namespace

TEST(EnginePair, LockstepEqualsTwoEnginesRunOneAfterTheOther)
{
    fw::ScopedFlushToZero flushToZero; // as block processing runs them
    std::vector<Named> variants = shapedVariants();
    variants.push_back({"neutral", [](TolvesEngine&) {}});
    variants.push_back({"auto time, clean drive", [](TolvesEngine& e) { shaping(e); e.setAutoReleaseMode(1); drive(e, 0, 0.8); }});
    variants.push_back({"punchy, warm drive", [](TolvesEngine& e) { shaping(e); e.setDetectorMode(1); drive(e, 1, 0.6); e.setTolve(-0.75); }});
    const double rates[] = {44100.0, 96000.0, 192000.0};
    // Covers every available SIMD level with every variant, and rates cycle through the three by
    // variant index.
    for (const fw::SimdLevel level : simd::availableLevels())
        for (std::size_t v = 0; v < variants.size(); ++v)
        {
            const double rate = rates[v % 3];
            const std::string what = variants[v].name + " at " + std::to_string(static_cast<int>(rate)) + ", " +
                                     fw::simdLevelName(level);
            const simd::ScopedLevel scoped(level);
            std::vector<double> inL = drums(rate, static_cast<std::size_t>(rate * 0.4), 1.2);
            // The right channel is a 180 Hz tone, on for 3000 samples and then at 0.05 for 6000,
            // so its bursts fall unlike the left's.
            std::vector<double> inR = signals::sine(180.0, rate, inL.size(), 0.7);
            for (std::size_t i = 0; i < inR.size(); ++i)
                inR[i] *= i % 9000 < 3000 ? 1.0 : 0.05; // bursts, unlike the left channel
            inL.resize(inL.size() + static_cast<std::size_t>(rate * 0.5), 0.0); // a tail of silence
            // Pads the right channel with zeros to the left's length.
            inR.resize(inL.size(), 0.0);

            std::array<TolvesEngine, 2> pairEngines, ownEngines;
            for (auto* engines : {&pairEngines, &ownEngines})
            {
                for (TolvesEngine& e : *engines)
                {
                    e.setSampleRate(rate);
                    e.prepare(512);
                    variants[v].setup(e);
                }
                // The right channel's focus and slow attack differ, so a lane mixed up shows.
                TolvesEngine& right = (*engines)[1];
                right.setFocusHPFFreq(right.focusHPFHz() + 40.0);
                right.setFocusBellFreq(right.focusBellHz() * 1.5);
                right.setFocusLPFFreq(right.focusLPFHz() * 0.7);
                right.setPeakLength(22.0);
            }
            // The pair is prepared once and shared. The second runPair, with lockstep off, never
            // calls it.
            TolvesEnginePair pair;
            pair.prepare(512);
            // Both engines share rate, prepared size and detector mode, which the pair must accept
            // before the comparison means anything.
            ASSERT_TRUE(pair.canRunInLockstep(pairEngines[0], pairEngines[1])) << what;

            const PairRun got = runPair(pairEngines, inL, inR, true, pair);
            const PairRun want = runPair(ownEngines, inL, inR, false, pair);
            for (std::size_t i = 0; i < inL.size(); ++i)
            {
                expectSame(level, got.outL[i], want.outL[i], what + ": left at " + std::to_string(i));
                expectSame(level, got.outR[i], want.outR[i], what + ": right at " + std::to_string(i));
            }
            // Per-block peaks of both engines must agree in order.
            for (std::size_t i = 0; i < got.peaks.size(); ++i)
                expectSame(level, got.peaks[i], want.peaks[i], what + ": peak " + std::to_string(i));
            for (std::size_t c = 0; c < 2; ++c)
                expectSameEngines(level, pairEngines[c], ownEngines[c], what + ", channel " + std::to_string(c));
            EXPECT_TRUE(signals::allNormalOrZero(got.outL.data(), got.outL.size())) << what;
            EXPECT_TRUE(signals::allNormalOrZero(got.outR.data(), got.outR.size())) << what;
        }
}

TEST(EnginePair, EnginesThatCannotRunInLockstepRunOneAfterTheOther)
{
    // Each case breaks one condition for lockstep: a rate giving factor 4 against 8, a prepared
    // size of 256, or detector mode 0 against shaping's 1.
    const std::vector<Named> differences = {
        {"oversampling", [](TolvesEngine& e) { e.setSampleRate(96000.0); e.prepare(512); }},
        {"block size", [](TolvesEngine& e) { e.prepare(256); }},
        {"follower ramps", [](TolvesEngine& e) { e.setDetectorMode(0); }},
    };
    const auto in = drums(44100, 5000);
    for (const Named& difference : differences)
    {
        std::array<TolvesEngine, 2> pairEngines, ownEngines;
        for (auto* engines : {&pairEngines, &ownEngines})
        {
            for (TolvesEngine& e : *engines)
            {
                e.setSampleRate(44100);
                e.prepare(512);
                shaping(e);
            }
            // Only engine 1 takes the difference.
            difference.setup((*engines)[1]);
        }
        TolvesEnginePair pair;
        pair.prepare(512);
        EXPECT_FALSE(pair.canRunInLockstep(pairEngines[0], pairEngines[1])) << difference.name;
        // Although the pair refuses lockstep, processBlock is still called on it and must give
        // bit-exactly what the engines give alone.
        const PairRun got = runPair(pairEngines, in, in, true, pair);
        const PairRun want = runPair(ownEngines, in, in, false, pair);
        EXPECT_EQ(got.outL, want.outL) << difference.name;
        EXPECT_EQ(got.outR, want.outR) << difference.name;
    }
}

TEST(EnginePair, ProcessingAllocatesNothingAfterPrepare)
{
    std::array<TolvesEngine, 2> e;
    for (TolvesEngine& engine : e)
    {
        engine.setSampleRate(48000);
        engine.prepare(512);
        shaping(engine);
        drive(engine, 1, 0.6);
        engine.setAutoReleaseMode(1);
    }
    TolvesEnginePair pair;
    pair.prepare(512);
    const auto in = drums(48000, 2048);
    std::vector<double> l(in.size()), r(in.size());
    const auto levels = simd::availableLevels();
    // The count covers every SIMD level, including a 2048 block that the pair splits into chunks.
    AllocationCounter counter;
    for (const fw::SimdLevel level : levels)
    {
        const simd::ScopedLevel scoped(level);
        pair.processBlock(e[0], e[1], in.data(), in.data(), l.data(), r.data(), 512);
        pair.processBlock(e[0], e[1], in.data(), in.data(), l.data(), r.data(), 2048); // in chunks
    }
    EXPECT_EQ(counter.count(), 0u);
}
