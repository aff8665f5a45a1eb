/*
 * Checks ReflectionPlayback against a reference that computes every reflection path on its own,
 * sample by sample, from the whole input. The helpers build PathSets with their filters designed,
 * feed input through process() in blocks of random size, and measure the largest gap between two
 * stereo outputs. The tests install one or two sets and compare the results: against the
 * reference, between block sizes, and between a run on bad input or a refused rate and a clean
 * twin. A set is always installed before process() is expected to add reflections; before that the
 * output is the dry path alone.
 */
#include "dormant/ReflectionPlayback.h"

#include "dormant/BadSamples.h"

#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;
constexpr int kFade = 2205; // 50 ms at 44.1 kHz

// The defaults 20000 and 20 Hz are the values the reference treats as "filter off", since it only
// filters when upperHz is below 20000 or lowerHz is above 20. The first aggregate field is the
// delay scaled by 343.
ReflectionPath path(double delaySeconds, double gain, int source, int receiver, double upperHz = 20000.0,
                    double lowerHz = 20.0)
{
    return {delaySeconds * 343.0, delaySeconds, gain, upperHz, lowerHz, source, receiver};
}

// Paths are added in the order given, then filters are designed for the given rate. Passing a rate
// other than the playback's own gives a set designed for a different rate, as the resize test
// does.
PathSet setOf(std::initializer_list<ReflectionPath> paths, double rate = kRate)
{
    PathSet set;
    for (const auto& p : paths)
        set.add(p);
    set.designFilters(rate);
    return set;
}

// Each path computed on its own from the whole input: the source delayed by
// delay x rate samples with linear interpolation (silence before the start), through
// the one-pole low-pass and high-pass written out, times the gain and the fade-in.
std::vector<std::vector<double>> reference(const std::vector<ReflectionPath>& paths,
                                           const std::vector<double>* inputs[2], double dry, double wet,
                                           double wetGain, int receiverMode, std::size_t n)
{
    // Each output starts as the dry signal, and a null input leaves its channel at zero.
    // Reflections are then added on top.
    std::vector<std::vector<double>> out(2, std::vector<double>(n, 0.0));
    for (int c = 0; c < 2; ++c)
        if (inputs[c] != nullptr)
            for (std::size_t i = 0; i < n; ++i)
                out[static_cast<std::size_t>(c)][i] = (*inputs[c])[i] * dry;
    // With no right input, source 1 reads the left input, so every path still has a history to
    // read.
    const std::vector<double>* histories[2] = {inputs[0], inputs[1] != nullptr ? inputs[1] : inputs[0]};
    for (const auto& p : paths)
    {
        // Source 1 reads the right history, and any other source value reads the left.
        const auto& x = *histories[p.source == 1 ? 1 : 0];
        // The delay in samples may be fractional, for example 0.0112 s × 44100 = 493.92 samples.
        const double back = p.delay * kRate;
        // Both poles use exp(−2π·f/rate): a higher cutoff gives a smaller pole and less smoothing.
        const double low = std::exp(-2.0 * std::numbers::pi * p.upperHz / kRate);
        const double high = std::exp(-2.0 * std::numbers::pi * p.lowerHz / kRate);
        double lowOut = 0.0, highIn = 0.0, highOut = 0.0;
        for (std::size_t i = 0; i < n; ++i)
        {
            // Example: at i = 500, t = 6.08, so y = x[6] + 0.08·(x[7] − x[6]). Positions before 0
            // read as silence, so the path ramps in from zero.
            const double t = static_cast<double>(i) - back;
            const auto sample = [&](double at) { return at < 0.0 ? 0.0 : x[static_cast<std::size_t>(at)]; };
            const double whole = std::floor(t);
            double y = sample(whole) + (t - whole) * (sample(whole + 1.0) - sample(whole));
            if (p.upperHz < 20000.0)
                y = lowOut = (1.0 - low) * y + low * lowOut;
            if (p.lowerHz > 20.0)
            {
                // A one-pole high-pass that uses the previous input and output. Its gain is scaled
                // by (1 + pole)/2 so that the Nyquist gain is 1.
                const double h = (1.0 + high) / 2.0 * (y - highIn) + high * highOut;
                highIn = y;
                y = highOut = h;
            }
            // The fade rises linearly from 0 at sample 0 to 1 at sample 2205. For example, at i =
            // 1102 it is about 0.4998.
            const double fade = std::min(1.0, static_cast<double>(i) / kFade);
            // Receiver mode 0 sends every path to both sides. Any other mode sends receiver 0 to
            // the left and every other receiver to the right.
            for (int c = 0; c < 2; ++c)
                if (receiverMode == 0 || (p.receiver == 0) == (c == 0))
                    out[static_cast<std::size_t>(c)][i] += p.gain * wetGain * wet * fade * y;
        }
    }
    return out;
}

// Plays the inputs through in blocks of random sizes; a null input stays null.
std::vector<std::vector<double>> play(ReflectionPlayback& playback, const std::vector<double>* inputs[2],
                                      const PlaybackLevels& levels, std::size_t n, unsigned seed, int largest)
{
    // The same seed gives the same block sequence, so two playbacks fed with the same seed see
    // identical block boundaries.
    std::vector<std::vector<double>> out(2, std::vector<double>(n, 0.0));
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> blockSize(1, largest);
    for (std::size_t done = 0; done < n;)
    {
        // The last block is clamped so the run ends exactly at n frames.
        const std::size_t count = std::min(static_cast<std::size_t>(blockSize(generator)), n - done);
        // Both channel pointers advance by the frames already played. A null input stays null in
        // every block.
        const double* in[2] = {inputs[0] ? inputs[0]->data() + done : nullptr,
                               inputs[1] ? inputs[1]->data() + done : nullptr};
        double* o[2] = {out[0].data() + done, out[1].data() + done};
        playback.process(in, o, static_cast<int>(count), levels);
        done += count;
    }
    return out;
}

// Both channels are compared over a's length, so b must be at least as long.
double largestDifference(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b)
{
    double worst = 0.0;
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < a[c].size(); ++i)
            worst = std::max(worst, std::abs(a[c][i] - b[c][i]));
    return worst;
}
} // namespace

TEST(ReflectionPlayback, MatchesAMultiTapReference)
{
    const std::size_t n = 30000;
    const auto left = signals::noise(n, 1);
    const auto right = signals::noise(n, 2);
    // The direct sound (unfiltered), a fractional delay of 493.92 samples, and reflections
    // with low-passes, high-passes or both, from either source to either side: enough of
    // them that filters run four side by side.
    const std::vector<ReflectionPath> paths = {
        path(0.005, 0.9, 0, 0),                       path(0.0112, 0.6, 0, 1, 6000.0, 150.0),
        path(0.1234567, -0.4, 1, 1, 3000.0, 20.0),    path(0.0301, 0.3, 0, 0, 9000.0, 60.0),
        path(0.0457, 0.35, 1, 0, 12000.0, 20.0),      path(0.0789, 0.2, 0, 1, 20000.0, 300.0),
        path(0.2, -0.25, 1, 0, 2000.0, 40.0),         path(0.0623, 0.15, 0, 0, 7000.0, 90.0),
        path(0.0999, 0.1, 1, 1, 20000.0, 500.0)};
    struct Case
    {
        const char* name;
        bool withRight;
        int receiverMode;
        PlaybackLevels levels;
    };
    // The fourth levels field matches the case's receiverMode, which is passed to the reference
    // separately.
    const Case cases[] = {
        {"one point, stereo", true, 0, {0.7, 0.8, 1.5, 0}},
        {"two points, stereo", true, 1, {1.0, 1.0, 1.0, 1}},
        {"pair, left input only", false, 2, {0.5, 1.0, 2.0, 2}},
    };
    for (const auto& c : cases)
    {
        // In the third case the right input is null, so the reference routes source-1 paths from
        // the left input.
        const std::vector<double>* inputs[2] = {&left, c.withRight ? &right : nullptr};
        auto playback = std::make_unique<ReflectionPlayback>();
        PathSet set;
        for (const auto& p : paths)
            set.add(p);
        set.designFilters(kRate);
        playback->install(set, kRate);
        // Seed 3 with blocks of up to 3000 frames, so block edges fall inside the fade and inside
        // the delays.
        const auto got = play(*playback, inputs, c.levels, n, 3, 3000);
        const auto expected = reference(paths, inputs, c.levels.dry, c.levels.wet, c.levels.wetGain, c.receiverMode, n);
        // The path filters round their pole ratio to single precision.
        EXPECT_LT(largestDifference(got, expected), 1e-7) << c.name;
    }
}

TEST(ReflectionPlayback, CrossfadeIsSmoothAndIndependentOfTheBlockSize)
{
    // A constant input through a one-tap set of gain 1, then a set of gain 0.25: during the
    // fade the two sum along straight lines, whatever the blocks.
    const std::size_t n = 6000;
    const std::vector<double> one(n + 3000, 1.0);
    const std::vector<double>* inputs[2] = {&one, &one};
    // The dry level is 0, so the output is the wet taps alone.
    const PlaybackLevels wetOnly{0.0, 1.0, 1.0, 1};
    std::vector<std::vector<std::vector<double>>> runs;
    // The block limits run from single frames up to more than twice the 2205-sample fade, so
    // boundaries fall anywhere in it.
    for (const int largest : {1, 64, 1500, 5000})
    {
        auto playback = std::make_unique<ReflectionPlayback>();
        PathSet a = setOf({path(0.0, 1.0, 0, 0)});
        playback->install(a, kRate);
        // 3000 frames is longer than the 2205-sample fade, so set a alone plays when b is
        // installed.
        play(*playback, inputs, wetOnly, 3000, 1, 1000); // the first fade is over
        EXPECT_FALSE(playback->crossfading());
        PathSet b = setOf({path(0.0, 0.25, 0, 0)});
        playback->install(b, kRate);
        runs.push_back(play(*playback, inputs, wetOnly, n, 9, largest));
    }
    const auto& left = runs[0][0];
    // Expected values run from 1 to 0.25 linearly. At k = 1102: 1 − 0.75 × 1102/2205 ≈ 0.62517.
    for (const int k : {0, 1, 1101, 1102, 1103, 2000, 2204})
        EXPECT_NEAR(left[static_cast<std::size_t>(k)], 1.0 - 0.75 * k / kFade, 1e-12) << k;
    for (const int k : {2205, 2206, 5999})
        EXPECT_NEAR(left[static_cast<std::size_t>(k)], 0.25, 1e-12) << k;
    // Every block-size run must match the single-frame run to within rounding.
    for (std::size_t r = 1; r < runs.size(); ++r)
        EXPECT_LT(largestDifference(runs[r], runs[0]), 1e-12) << r;
}

TEST(ReflectionPlayback, DryOnlyUntilASetIsInstalledAndMissingChannelsAreSafe)
{
    auto playback = std::make_unique<ReflectionPlayback>();
    const auto left = signals::noise(512, 4);
    std::vector<double> outLeft(512, 9.0), outRight(512, 9.0);
    const double* in[2] = {left.data(), nullptr};
    double* out[2] = {outLeft.data(), outRight.data()};
    // No set is installed, so the output is the dry gain alone: 0.5 times the left input.
    playback->process(in, out, 512, {0.5, 1.0, 1.0, 0});
    for (std::size_t i = 0; i < left.size(); ++i)
        EXPECT_EQ(outLeft[i], 0.5 * left[i]);
    // The right output was filled with 9.0 beforehand, so this shows a null input channel is
    // written as zeros.
    EXPECT_EQ(std::count(outRight.begin(), outRight.end(), 0.0), 512); // no right input

    PathSet set = setOf({path(0.001, 1.0, 1, 1)});
    playback->install(set, kRate);
    const double* none[2] = {nullptr, nullptr};
    // A null left output with all-null inputs, then a zero-frame call, must run without writing
    // bad values to the right output.
    double* onlyRight[2] = {nullptr, outRight.data()};
    playback->process(none, onlyRight, 512, {1.0, 1.0, 1.0, 1});
    playback->process(in, onlyRight, 0, {1.0, 1.0, 1.0, 1});
    EXPECT_TRUE(signals::allNormalOrZero(outRight.data(), outRight.size()));
}

TEST(ReflectionPlayback, NonFiniteInputEntersTheHistoryAsSilence)
{
    auto playback = std::make_unique<ReflectionPlayback>();
    PathSet set = setOf({path(0.0005, 1.0, 0, 0, 5000.0, 100.0)});
    playback->install(set, kRate);
    std::vector<double> in(4000, 0.25);
    // The NaN and infinity sit at indices 10 and 11. The check starts at 12 because the dry path
    // carries them through as they are.
    in[10] = std::numeric_limits<double>::quiet_NaN();
    in[11] = std::numeric_limits<double>::infinity();
    std::vector<double> outLeft(in.size()), outRight(in.size());
    const double* ins[2] = {in.data(), nullptr};
    double* outs[2] = {outLeft.data(), outRight.data()};
    playback->process(ins, outs, static_cast<int>(in.size()), {1.0, 1.0, 1.0, 0});
    // The dry path is a plain gain; the reflections of the bad samples are silence.
    EXPECT_TRUE(signals::allNormalOrZero(outLeft.data() + 12, outLeft.size() - 12));
    // The right input is null and receiver mode is 0, so the right side holds reflections only.
    // They must contain no trace of the bad samples.
    EXPECT_TRUE(signals::allNormalOrZero(outRight.data(), outRight.size()));
}

// A bad input sample acts as 0 on the dry path and in the histories alike: the output
// is the same input's with a 0 there. A rate the histories cannot be sized for is refused
// before any conversion, and leaves the playback as one that never saw it; 768 kHz works.
TEST(ReflectionPlayback, BadSamplesActAsZeroAndRatesItCannotHoldAreRefused)
{
    const auto make = [] {
        auto playback = std::make_unique<ReflectionPlayback>();
        PathSet set = setOf({path(0.0005, 0.7, 0, 0, 5000.0, 100.0), path(0.002, 0.4, 1, 1), path(0.001, 0.3, 0, 1)});
        playback->install(set, kRate);
        return playback;
    };
    const PlaybackLevels levels{0.8, 1.0, 1.0, 1};
    const auto left = signals::noise(6000, 3), right = signals::noise(6000, 4);
    for (const BadSamples& bad : kBadSamples)
    {
        SCOPED_TRACE(bad.what);
        // Two identical playbacks: the dirty one gets the bad samples, and the clean one gets
        // zeros at the same positions.
        const auto dirty = make(), clean = make();
        const std::vector<double> badLeft = bad.into(left, 1000), badRight = bad.into(right, 3000);
        const std::vector<double> zeroLeft = bad.zeroedIn(left, 1000), zeroRight = bad.zeroedIn(right, 3000);
        const std::vector<double>* got[2] = {&badLeft, &badRight};
        const std::vector<double>* want[2] = {&zeroLeft, &zeroRight};
        // Both runs use seed 9, so their blocks match and the outputs can be compared bit for bit.
        const auto a = play(*dirty, got, levels, left.size(), 9, 700);
        const auto b = play(*clean, want, levels, left.size(), 9, 700);
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_TRUE(signals::allNormalOrZero(a[c].data(), a[c].size()));
            EXPECT_EQ(a[c], b[c]) << "channel " << c;
        }
    }

    const std::vector<double>* inputs[2] = {&left, &right};
    // Each rate is refused. Afterwards the rate, the history length of 441000 (ten seconds at 44.1
    // kHz) and the 2205-sample fade must be unchanged, and the output must match a playback that
    // never saw the call.
    for (const double rate : {std::numeric_limits<double>::infinity(), 0x1p31, 3e9, 768001.0, 1e300})
    {
        SCOPED_TRACE(rate);
        const auto dirty = make(), clean = make();
        EXPECT_FALSE(dirty->setSampleRate(rate));
        EXPECT_EQ(dirty->sampleRate(), kRate);
        EXPECT_EQ(dirty->history(0).length(), 441000);
        EXPECT_EQ(dirty->crossfadeLength(), kFade);
        EXPECT_EQ(play(*dirty, inputs, levels, left.size(), 2, 500), play(*clean, inputs, levels, left.size(), 2, 500));
    }
    const auto fast = make();
    // 768 kHz is accepted. Its history is 7680000 samples, ten seconds, and its fade is 38400
    // samples, 50 ms.
    EXPECT_TRUE(fast->setSampleRate(768000.0));
    EXPECT_EQ(fast->history(1).length(), 7680000);
    EXPECT_EQ(fast->crossfadeLength(), 38400);
}

TEST(ReflectionPlayback, SampleRateResizesHistoriesAndRedesignsFilters)
{
    auto playback = std::make_unique<ReflectionPlayback>();
    EXPECT_EQ(playback->history(0).length(), 441000);
    EXPECT_EQ(playback->crossfadeLength(), kFade);
    PathSet set = setOf({path(0.01, 1.0, 0, 0, 5000.0, 200.0)});
    playback->install(set, kRate);

    // The return value is not checked here. Zero, negative and NaN rates must leave the rate and
    // the fade untouched.
    for (const double ignored : {0.0, -48000.0, std::numeric_limits<double>::quiet_NaN()})
    {
        playback->setSampleRate(ignored);
        EXPECT_EQ(playback->sampleRate(), kRate);
        EXPECT_EQ(playback->crossfadeLength(), kFade);
    }
    // At 96 kHz the history becomes 960000 samples and the fade 4800. The installed set's filter
    // poles must follow the new rate.
    playback->setSampleRate(96000.0);
    EXPECT_EQ(playback->history(1).length(), 960000);
    EXPECT_EQ(playback->crossfadeLength(), 4800);
    EXPECT_NEAR(playback->current().lowPass[0].a1, std::exp(-2.0 * std::numbers::pi * 5000.0 / 96000.0), 1e-7);
    EXPECT_NEAR(playback->current().highPass[0].a1, std::exp(-2.0 * std::numbers::pi * 200.0 / 96000.0), 1e-7);

    // A set rendered for the old rate is redesigned when it is installed.
    PathSet late = setOf({path(0.01, 1.0, 0, 0, 5000.0, 200.0)}, kRate);
    // The rate passed to install is 44100, yet the poles match 96 kHz. The playback's own rate is
    // what the filters are designed for.
    playback->install(late, kRate);
    EXPECT_NEAR(playback->current().lowPass[0].a1, std::exp(-2.0 * std::numbers::pi * 5000.0 / 96000.0), 1e-7);
}

TEST(ReflectionPlayback, ProcessDoesNotAllocate)
{
    auto playback = std::make_unique<ReflectionPlayback>();
    PathSet a = setOf({path(0.002, 0.5, 0, 0, 8000.0, 100.0), path(0.02, 0.5, 1, 1)});
    playback->install(a, kRate);
    PathSet b = setOf({path(0.003, 0.5, 0, 1), path(0.03, 0.5, 1, 0, 8000.0, 100.0)});
    // Installing b right after a leaves a crossfade running, so both sets are processed during the
    // measured calls.
    playback->install(b, kRate);
    const auto left = signals::noise(20000, 5); // longer than the scratch
    std::vector<double> outLeft(left.size()), outRight(left.size());
    const double* in[2] = {left.data(), left.data()};
    double* out[2] = {outLeft.data(), outRight.data()};
    AllocationCounter counter;
    playback->process(in, out, 256, {1.0, 1.0, 1.0, 1});
    // The second call runs all 20000 frames in one block, in receiver mode 0.
    playback->process(in, out, static_cast<int>(left.size()), {1.0, 1.0, 1.0, 0});
    EXPECT_EQ(counter.count(), 0u);
}
