/*
 * Checks RoomModeProcessor and its RoomModeCore: the placement values derived from the room and
 * the positions, the line delays tuned to the room, and the audio itself. Plain references written
 * out here stand in for the audio: a cookbook low shelf, and a mode network of delay rings with
 * all-pass diffusers before and after. With the wet level at 0 the output must equal a boundary
 * shelf on each channel followed by a side shelf on the mid/side difference. With wet on, the
 * network's output on that shelved signal is added, scaled by the distance gain times the wet
 * level. The processor must be prepared with a rate before the room setters produce a placement.
 */
#include "dormant/RoomModeProcessor.h"

#include "dormant/BadSamples.h"
#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <numbers>
#include <utility>
#include <random>
#include <vector>

namespace
{
struct Stereo
{
    std::vector<double> left, right;

    // The right channel uses seed + 1, so the two channels differ.
    explicit Stereo(std::size_t n, unsigned seed = 1)
        : left(signals::noise(n, seed)), right(signals::noise(n, seed + 1))
    {
    }
    std::size_t size() const { return left.size(); }
};

// Processes frames in place, starting at offset begin in both channels.
void run(RoomModeProcessor& p, Stereo& s, std::size_t begin, std::size_t frames)
{
    double* channels[] = {s.left.data() + begin, s.right.data() + begin};
    p.process(channels, static_cast<int>(frames));
}

// The lines are two seconds each (about 100 MB at 44.1 kHz), so the processor lives on the heap.
std::unique_ptr<RoomModeProcessor> placedProcessor(int rate, int width = 400, int length = 600, int listener = 250,
                                                   int speakers = 50)
{
    auto p = std::make_unique<RoomModeProcessor>();
    // The rate is set before the room, because placement is only computed once the processor has
    // been prepared.
    p->prepare(rate);
    p->setRoomWidthCm(width);
    p->setRoomLengthCm(length);
    p->setListenerDistanceCm(listener);
    p->setSpeakerDistanceCm(speakers);
    return p;
}

// Low shelf written out from the cookbook, run in direct form I.
class ReferenceLowShelf
{
public:
    ReferenceLowShelf(double hz, double rate, double gainDb, double slope)
    {
        // A is 10^(dB/40). At 0 dB A = 1, which makes b equal a term by term, so the shelf passes
        // its input unchanged.
        const double a = std::pow(10.0, gainDb / 40.0);
        const double w0 = 2.0 * std::numbers::pi * hz / rate;
        // Alpha depends on the shelf slope S; S = 1 gives sin(w0)/√2.
        const double alpha = std::sin(w0) / 2.0 * std::sqrt((a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0);
        const double c = std::cos(w0);
        const double k = 2.0 * std::sqrt(a) * alpha;
        const double a0 = (a + 1.0) + (a - 1.0) * c + k;
        mB[0] = a * ((a + 1.0) - (a - 1.0) * c + k) / a0;
        mB[1] = 2.0 * a * ((a - 1.0) - (a + 1.0) * c) / a0;
        mB[2] = a * ((a + 1.0) - (a - 1.0) * c - k) / a0;
        // mA holds a1/a0 and a2/a0; a0 is divided out of every coefficient.
        mA[0] = -2.0 * ((a - 1.0) + (a + 1.0) * c) / a0;
        mA[1] = ((a + 1.0) + (a - 1.0) * c - k) / a0;
    }

    double operator()(double x)
    {
        // Direct form I, keeping the last two inputs and the last two outputs.
        const double y = mB[0] * x + mB[1] * mX[0] + mB[2] * mX[1] - mA[0] * mY[0] - mA[1] * mY[1];
        mX[1] = mX[0];
        mX[0] = x;
        mY[1] = mY[0];
        mY[0] = y;
        return y;
    }

private:
    double mB[3]{}, mA[2]{}, mX[2]{}, mY[2]{};
};

// The wet network for the set-up tuning written out plainly: all-pass chains from the
// cookbook in direct form I, and per line a ring of its period with a one-pole
// low-pass at 5200 Hz and high-pass at 165 Hz on its output.
class ReferenceNetwork
{
public:
    // Each channel gets one ring per period, and the ring's length is that period, so each line
    // delays by exactly that many samples.
    ReferenceNetwork(double rate, std::vector<int> periods) : mRate(rate)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (const int period : periods)
                mLines[channel].push_back({std::vector<double>(static_cast<std::size_t>(period), 0.0)});
        mStored[0].assign(periods.size(), 0.0);
        mStored[1].assign(periods.size(), 0.0);
        // One-pole poles for a 5200 Hz low-pass and a 165 Hz high-pass.
        mLowPole = std::exp(-2.0 * std::numbers::pi * 5200.0 / rate);
        mHighPole = std::exp(-2.0 * std::numbers::pi * 165.0 / rate);
    }

    void process(std::vector<double>& left, std::vector<double>& right)
    {
        // The input is diffused first with sections starting at 250 Hz; the output is diffused
        // last with sections starting at 100 Hz.
        diffuse(250.0, left, right);
        const double n = static_cast<double>(mStored[0].size());
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            double sum = 0.0;
            // Each line's stored output is scaled by 0.612 in place before it is summed. The
            // subtraction below therefore uses the scaled value.
            for (auto& stored : mStored)
                for (auto& v : stored)
                    sum += v *= 0.612;
            // The sum covers both channels but is divided by the number of lines per channel.
            const double feedback = sum / n;
            double out[2] = {0.0, 0.0};
            const double in[2] = {left[i], right[i]};
            for (std::size_t k = 0; k < mStored[0].size(); ++k)
                for (int c = 0; c < 2; ++c)
                {
                    auto& line = mLines[c][k];
                    const double delayed = line.ring[line.at];
                    // The ring is written with the shared feedback plus this channel's input,
                    // minus this line's own scaled output.
                    line.ring[line.at] = feedback + in[c] - mStored[c][k];
                    line.at = (line.at + 1) % line.ring.size();
                    const double low = (1.0 - mLowPole) * delayed + mLowPole * line.lowOut;
                    line.lowOut = low;
                    const double high = (1.0 + mHighPole) / 2.0 * (low - line.highIn) + mHighPole * line.highOut;
                    line.highIn = low;
                    line.highOut = high;
                    mStored[c][k] = high;
                    out[c] += high;
                }
            // Each side is the average of its lines' filtered outputs.
            left[i] = out[0] / n;
            right[i] = out[1] / n;
        }
        diffuse(100.0, left, right);
    }

private:
    // A ring of one line, its write position, and the state of its low-pass and high-pass.
    struct Line
    {
        std::vector<double> ring;
        std::size_t at = 0;
        double lowOut = 0.0, highIn = 0.0, highOut = 0.0;
    };

    void diffuse(double lowestHz, std::vector<double>& left, std::vector<double>& right) const
    {
        // Up to 20 sections are used, spaced 895 Hz apart. The loop stops once a section would
        // reach 0.49 × rate. At 22050 Hz the limit is 10804.5, so sections 0 through 11 run (250 +
        // 895 × 11 = 10095): twelve, as RoomModeCore reports below.
        for (int section = 0; section < 20 && lowestHz + 895.0 * section < 0.49 * mRate; ++section)
        {
            const double hz = lowestHz + 895.0 * section;
            const double w0 = 2.0 * std::numbers::pi * hz / mRate;
            const double alpha = std::sin(w0); // sin(w0) / (2 Q) with Q = 0.5
            const double a0 = 1.0 + alpha;
            // An all-pass: the numerator is the denominator reversed, b = {a2, a1, 1}. b[2] is
            // exactly 1 because (1 + alpha)/a0 = 1.
            const double b[3] = {(1.0 - alpha) / a0, -2.0 * std::cos(w0) / a0, 1.0};
            const double a[2] = {b[1], b[0]};
            // Each section filters the whole buffer from zero state before the next section runs,
            // which is the same as running them in series.
            for (auto* x : {&left, &right})
            {
                double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
                for (auto& v : *x)
                {
                    const double y = b[0] * v + b[1] * x1 + b[2] * x2 - a[0] * y1 - a[1] * y2;
                    x2 = x1;
                    x1 = v;
                    y2 = y1;
                    y1 = y;
                    v = y;
                }
            }
        }
    }

    double mRate;
    std::vector<Line> mLines[2];
    std::vector<double> mStored[2];
    double mLowPole = 0.0, mHighPole = 0.0;
};
} // namespace

TEST(RoomModeProcessor, PlacementFromRoomAndPositions)
{
    struct Case
    {
        int width, length, listener, speakers;
        int sideWallCm;
        double sideDb, boundaryDb, wetGain;
    };
    const Case cases[] = {
        {400, 600, 250, 50, 85, -9.0373, 4.8916, 0.7},   // speakers at 29.75 degrees
        {400, 600, 200, 200, 85, -4.5, 1.5, 0.1},        // same distance: 90 degrees
        {400, 600, 100, 150, 85, -23.4564, 11.5501, -0.05}, // listener in front of the speakers
        {300, 500, 350, 80, 54, -10.5849, 4.5044, 1.0},
    };
    for (const auto& c : cases)
    {
        // Rate 22050; the expected values are compared at each listener distance.
        const auto p = placedProcessor(22050, c.width, c.length, c.listener, c.speakers);
        EXPECT_EQ(p->getSpeakerSideWallCm(), c.sideWallCm) << c.listener;
        EXPECT_NEAR(p->getSideShelfGainDb(), c.sideDb, 1e-4) << c.listener;
        EXPECT_NEAR(p->getBoundaryShelfGainDb(), c.boundaryDb, 1e-4) << c.listener;
        EXPECT_NEAR(p->getDistanceWetGain(), c.wetGain, 1e-12) << c.listener;
    }
}

TEST(RoomModeProcessor, PlacementWaitsForBothDistancesAndTheRate)
{
    auto p = std::make_unique<RoomModeProcessor>();
    p->setRoomWidthCm(400);
    p->setRoomLengthCm(600);
    p->setListenerDistanceCm(250);
    p->setSpeakerDistanceCm(50); // not prepared yet
    // No rate has been set yet, so the placement stays at its empty values: side wall 0, wet gain
    // 1.
    EXPECT_EQ(p->getSpeakerSideWallCm(), 0);
    EXPECT_EQ(p->getDistanceWetGain(), 1.0);

    p->prepare(22050);
    // A speaker distance of 0 blocks the placement even after the listener is set again. Setting
    // 50 then yields the 85 cm side wall.
    p->setSpeakerDistanceCm(0);
    p->setListenerDistanceCm(250); // the speakers' distance is still 0
    EXPECT_EQ(p->getSpeakerSideWallCm(), 0);
    p->setSpeakerDistanceCm(50);
    EXPECT_EQ(p->getSpeakerSideWallCm(), 85);
    // The getters return the raw settings, not derived values.
    EXPECT_EQ(p->getSpeakerDistanceCm(), 50);
    EXPECT_EQ(p->getRoomLengthCm(), 600);
}

TEST(RoomModeProcessor, LinesAreTunedToTheRoomModes)
{
    auto p = std::make_unique<RoomModeProcessor>();
    p->prepare(44100);
    // Reads the delay of column 0 in each of the seven rows for one channel.
    const auto periods = [&](int channel) {
        std::vector<int> v;
        for (int row = 0; row < RoomModeCore::kRows; ++row)
            v.push_back(p->core().line(channel, row, 0).delaySamples);
        return v;
    };
    // The set-up room of 3 x 1 x 1 m: axial, tangential and the first oblique mode.
    EXPECT_EQ(periods(0), (std::vector<int>{771, 257, 257, 182, 244, 244, 177}));
    p->setRoomWidthCm(400);
    // Widening to 4 m changes the rows that depend on width; rows 0 and 2 stay at 771 and 257.
    // Both channels are tuned alike.
    EXPECT_EQ(periods(0), (std::vector<int>{771, 1029, 257, 249, 244, 617, 237}));
    EXPECT_EQ(periods(1), periods(0));
    EXPECT_EQ(p->core().line(0, 6, 1).delaySamples, 119); // oblique (2, 2, 2) of 3 x 4 x 1 m

    // A room of no width, and one too long for the two-second lines, still gets whole delays.
    p->setRoomWidthCm(0);
    // At zero width the width-dependent rows fall to 3 samples instead of 0 or a non-finite value.
    EXPECT_EQ(periods(0), (std::vector<int>{771, 3, 257, 3, 244, 3, 3}));
    p->setRoomLengthCm(INT_MAX);
    // 88199 is one sample under two seconds at 44100 Hz (88200), the longest delay the lines
    // allow.
    EXPECT_EQ(p->core().line(0, 2, 0).delaySamples, 88199);

    // A new prepare restores the set-up room.
    p->prepare(44100);
    // prepare restores the set-up room of 3 × 1 × 1 m even after the width and length were
    // changed.
    EXPECT_EQ(periods(0), (std::vector<int>{771, 257, 257, 182, 244, 244, 177}));
}

TEST(RoomModeProcessor, NoiseStaysFiniteAndBoundedAtEveryRate)
{
    for (const int rate : {22050, 32000, 44100, 48000, 96000})
    {
        const auto p = placedProcessor(rate);
        // Five seconds of noise at each rate. The peak must stay below 4 and above 0.1, so the
        // output is neither blown up nor silenced.
        Stereo s(static_cast<std::size_t>(5 * rate), 7);
        run(*p, s, 0, s.size());
        double peak = 0.0;
        for (const auto* channel : {&s.left, &s.right})
        {
            ASSERT_TRUE(signals::allNormalOrZero(channel->data(), channel->size())) << rate;
            for (const double v : *channel)
                peak = std::max(peak, std::abs(v));
        }
        EXPECT_LT(peak, 4.0) << rate;
        EXPECT_GT(peak, 0.1) << rate;
    }
}

TEST(RoomModeProcessor, WithoutWetTheOutputIsTheTwoShelves)
{
    const double rate = 44100.0;
    const auto p = placedProcessor(44100);
    // With the wet level at 0, only the shelves remain.
    p->setWetLevel(0.0);
    Stereo s(20000, 3);
    const Stereo in = s;
    run(*p, s, 0, s.size());

    // Each channel gets a 40 Hz boundary shelf. The 400 Hz side shelf then works on half the
    // difference, while the mid is left as it is.
    ReferenceLowShelf boundaryLeft(40.0, rate, p->getBoundaryShelfGainDb(), 0.7);
    ReferenceLowShelf boundaryRight(40.0, rate, p->getBoundaryShelfGainDb(), 0.7);
    ReferenceLowShelf side(400.0, rate, p->getSideShelfGainDb(), 0.7);
    double worst = 0.0;
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        const double l = boundaryLeft(in.left[i]);
        const double r = boundaryRight(in.right[i]);
        const double sideValue = side((l - r) * 0.5);
        const double mid = (l + r) * 0.5;
        worst = std::max({worst, std::abs(s.left[i] - (mid + sideValue)), std::abs(s.right[i] - (mid - sideValue))});
    }
    // A 1e-12 bound means the processor's shelves must match the cookbook coefficients in double
    // precision.
    EXPECT_LT(worst, 1e-12);
}

TEST(RoomModeProcessor, OneLongBlockEqualsTheSameSignalInChunks)
{
    Stereo whole(40000, 9); // longer than the largest chunk of 16384 frames
    Stereo chunked = whole;
    const auto a = placedProcessor(44100);
    run(*a, whole, 0, whole.size());

    const auto b = placedProcessor(44100);
    std::mt19937 generator(4);
    std::uniform_int_distribution<std::size_t> blockSize(1, 3000);
    for (std::size_t done = 0; done < chunked.size();)
    {
        // Blocks of 1 to 3000 frames with seed 4. The output must be bit-identical to one
        // 40000-frame call.
        const std::size_t n = std::min(blockSize(generator), chunked.size() - done);
        run(*b, chunked, done, n);
        done += n;
    }
    EXPECT_EQ(whole.left, chunked.left);
    EXPECT_EQ(whole.right, chunked.right);
}

TEST(RoomModeProcessor, UnpreparedProcessorPassesAudioThrough)
{
    auto p = std::make_unique<RoomModeProcessor>();
    // Rates of 0 and below leave the processor unprepared, so the room setters that follow produce
    // no processing and the audio is unchanged bit for bit.
    p->prepare(0);
    p->prepare(-44100);
    p->setRoomWidthCm(400);
    p->setListenerDistanceCm(250);
    p->setSpeakerDistanceCm(50);
    Stereo s(1000, 2);
    const Stereo in = s;
    run(*p, s, 0, s.size());
    EXPECT_EQ(s.left, in.left);
    EXPECT_EQ(s.right, in.right);
}

TEST(RoomModeProcessor, ZeroWidthAndResetKeepTheOutputFinite)
{
    // A zero-width room, with a reset halfway through, must keep every sample finite.
    const auto p = placedProcessor(44100, 0, 600, 250, 50);
    Stereo s(44100, 6);
    run(*p, s, 0, s.size() / 2);
    p->reset();
    run(*p, s, s.size() / 2, s.size() / 2);
    EXPECT_TRUE(signals::allNormalOrZero(s.left.data(), s.size()));
    EXPECT_TRUE(signals::allNormalOrZero(s.right.data(), s.size()));
}

// No input or setting leaves the processor broken. A bad sample used to stay in the
// shelves and the diffusers, past reset and prepare; it now enters as 0, so the output
// is the same input's with a 0 there. A rate it cannot hold, and a placement that gives
// a shelf no finite design, are refused: it plays on as one that never saw them.
TEST(RoomModeProcessor, BadSamplesEnterAsZeroAndImpossibleSettingsAreRefused)
{
    constexpr int kRate = 8000; // two seconds of lines are then 16,000 samples each
    const Stereo input(6000, 12);
    // The Stereo is taken by value, so each run starts from an untouched copy. It is played in
    // 1000-frame blocks, and every output sample must be normal or zero.
    const auto play = [&](RoomModeProcessor& p, Stereo s) {
        for (std::size_t at = 0; at < s.size(); at += 1000)
            run(p, s, at, std::min<std::size_t>(1000, s.size() - at));
        EXPECT_TRUE(signals::allNormalOrZero(s.left.data(), s.size()));
        EXPECT_TRUE(signals::allNormalOrZero(s.right.data(), s.size()));
        return s;
    };
    for (const BadSamples& bad : kBadSamples)
    {
        SCOPED_TRACE(bad.what);
        const auto dirty = placedProcessor(kRate), clean = placedProcessor(kRate);
        Stereo got = input, want = input;
        // Bad samples go in at frame 500 on the left and frame 2500 on the right. The clean twin
        // gets zeros at the same frames.
        got.left = bad.into(got.left, 500);
        got.right = bad.into(got.right, 2500);
        want.left = bad.zeroedIn(want.left, 500);
        want.right = bad.zeroedIn(want.right, 2500);
        const Stereo a = play(*dirty, got), b = play(*clean, want);
        EXPECT_EQ(a.left, b.left);
        EXPECT_EQ(a.right, b.right);
    }

    struct Refused
    {
        const char* what;
        void (*apply)(RoomModeProcessor&);
    };
    const Refused refused[] = {
        {"rate above 768 kHz", [](RoomModeProcessor& p) { p.prepare(768001); }},
        {"largest int rate", [](RoomModeProcessor& p) { p.prepare(INT_MAX); }},
        {"negative rate", [](RoomModeProcessor& p) { p.prepare(-44100); }},
        // With a negative length the boundary shelf's gain is about -1.6e10 dB.
        {"speakers at INT_MIN in a room of length -1", [](RoomModeProcessor& p) { p.setSpeakerDistanceCm(INT_MIN); }},
    };
    for (const Refused& r : refused)
    {
        SCOPED_TRACE(r.what);
        const auto dirty = placedProcessor(kRate), clean = placedProcessor(kRate);
        // Both processors get a room length of −1 first, so the only difference between them is
        // the setting being refused.
        for (RoomModeProcessor* p : {dirty.get(), clean.get()})
            p->setRoomLengthCm(-1);
        r.apply(*dirty);
        // A refused setting must leave the stored speaker distance and the boundary shelf gain as
        // the clean processor has them.
        EXPECT_EQ(dirty->getSpeakerDistanceCm(), clean->getSpeakerDistanceCm());
        EXPECT_EQ(dirty->getBoundaryShelfGainDb(), clean->getBoundaryShelfGainDb());
        const Stereo a = play(*dirty, input), b = play(*clean, input);
        EXPECT_EQ(a.left, b.left);
        EXPECT_EQ(a.right, b.right);
    }
}

TEST(RoomModeProcessor, ProcessDoesNotAllocate)
{
    const auto p = placedProcessor(44100);
    Stereo s(20000, 8);
    AllocationCounter counter;
    // A short block, then the remaining 19488 frames, which is longer than the 16384-frame chunk
    // noted above.
    run(*p, s, 0, 512);
    run(*p, s, 512, s.size() - 512);
    EXPECT_EQ(counter.count(), 0u);
}

TEST(RoomModeProcessor, WetPathIsTheModeNetworkOnTheShelvedInput)
{
    const double rate = 44100.0;
    const auto p = placedProcessor(44100); // 4 x 6 m, the speakers 50 cm and the listener 250 cm from the front
    p->setWetLevel(0.5);
    Stereo s(30000, 11);
    Stereo expected = s;
    run(*p, s, 0, s.size());

    ReferenceLowShelf boundaryLeft(40.0, rate, p->getBoundaryShelfGainDb(), 0.7);
    ReferenceLowShelf boundaryRight(40.0, rate, p->getBoundaryShelfGainDb(), 0.7);
    ReferenceLowShelf side(400.0, rate, p->getSideShelfGainDb(), 0.7);
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const double l = boundaryLeft(expected.left[i]);
        const double r = boundaryRight(expected.right[i]);
        const double sideValue = side((l - r) * 0.5);
        expected.left[i] = (l + r) * 0.5 + sideValue;
        // The shelved dry signal, computed as in the no-wet test, is the input to the reference
        // network.
        expected.right[i] = (l + r) * 0.5 - sideValue;
    }
    Stereo wet = expected;
    // The periods 771, 1029 and 1543 come first, followed by four shorter ones for the other
    // modes.
    ReferenceNetwork(rate, {771, 1029, 1543, 856, 690, 617, 573}).process(wet.left, wet.right); // 3 x 4 x 6 m
    const double wetGain = 0.7 * 0.5; // distance gain times wet level
    double worst = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i)
        worst = std::max({worst, std::abs(s.left[i] - expected.left[i] - wetGain * wet.left[i]),
                          std::abs(s.right[i] - expected.right[i] - wetGain * wet.right[i])});
    EXPECT_LT(worst, 1e-7); // the line filters round their pole ratio to single precision
}

TEST(RoomModeCore, DampingAboveTheLimitTurnsTheLineLowPassOff)
{
    auto core = std::make_unique<RoomModeCore>();
    core->setSampleRate(22050);
    // The low-pass stays off, and its state must remain zero so that turning it on later starts
    // clean.
    core->setDamping(0.0); // 15 kHz is not below 0.49 x 22050 Hz
    EXPECT_FALSE(core->line(0, 0, 0).lowPassOn);
    EXPECT_EQ(core->line(0, 0, 0).lowPass.previousOutput, 0.0);
    core->setDamping(0.7); // 5200 Hz
    // Line (1, 6, 9) checks that the damping reaches channel 1, the last row and a later column,
    // not just line (0, 0, 0).
    EXPECT_TRUE(core->line(1, 6, 9).lowPassOn);
    EXPECT_NEAR(core->line(1, 6, 9).lowPass.a1, std::exp(-2.0 * std::numbers::pi * 5200.0 / 22050.0), 1e-7);
    core->setLowCut(0.5); // 165 Hz
    EXPECT_TRUE(core->line(0, 3, 2).highPassOn);
    EXPECT_NEAR(core->line(0, 3, 2).highPass.a1, std::exp(-2.0 * std::numbers::pi * 165.0 / 22050.0), 1e-7);

    // Diffusers at or above the same limit are left out.
    for (const auto& [rate, inUse] : {std::pair{22050, 12}, std::pair{32000, 18}, std::pair{44100, 20}})
    {
        core->setSampleRate(rate);
        EXPECT_EQ(core->inputDiffusersInUse(), inUse) << rate;
        EXPECT_EQ(core->outputDiffusersInUse(), inUse) << rate;
    }
}
