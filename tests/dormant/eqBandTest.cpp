// The equaliser band: its types against their designs and against the audio it
// makes, its limits, listen, mid/side, dynamic mode and saturation, and the
// faults it must survive.
#include "dormant/eqBand.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "dormant/BadSamples.h"
#include "dormant/StereoBuffer.h"
#include "support/AllocationCounter.h"
#include "support/Signals.h"

namespace
{
constexpr int kRate = 48000;
constexpr std::size_t kLength = 24000;

double fromDb(double db) { return std::pow(10.0, db / 20.0); }

std::unique_ptr<eqBand> bandOf(int type, int hz, double q, double gainDb, int rate = kRate)
{
    auto band = std::make_unique<eqBand>();
    band->setSampleRate(rate);
    band->setType(type);
    band->setFrequency(hz);
    band->setQ(q);
    band->setGain(gainDb);
    band->setEnabled(true);
    return band;
}

// Gain of the band for a steady sine at hz, on both channels, once it has settled.
double measuredGain(eqBand& band, double hz)
{
    StereoBuffer x(signals::sine(hz, kRate, kLength), signals::sine(hz, kRate, kLength));
    x.run(band, 256);
    return signals::amplitudeAt(x.left, hz, kRate, kLength / 2, kLength);
}

double warped(double hz, double rate = kRate) { return std::tan(std::numbers::pi * hz / rate); }

// Butterworth magnitudes from the prewarped frequency: the passes and, with g the
// linear gain, the shelves (g at the centre of the shelf, sqrt(g) at the corner).
double butterworth(double x, int order) { return 1.0 / std::sqrt(1.0 + std::pow(x, 2 * order)); }
double shelf(double x, int order, double g)
{
    const double x2n = std::pow(x, 2 * order);
    return std::sqrt(g * (g + x2n) / (1.0 + g * x2n));
}
// A second-order band-pass of quality q, analog.
double bandPass(double hz, double centre, double q) { return 1.0 / std::hypot(1.0, q * (hz / centre - centre / hz)); }

double bandVariable(double hz, double low, double high)
{
    const double w = warped(hz), wl = warped(low), wh = warped(high);
    return std::fabs((w * w - wl * wh) / (w * (wh - wl)));
}

// The -3 dB points of a peak or a notch, by bisection on the band's magnitude.
std::pair<double, double> halfPowerEdges(eqBand& band, double centre, bool notch)
{
    const auto inside = [&](double hz) { return (std::pow(band.getMagnitude(hz), 2) > 0.5) != notch; };
    const auto bisect = [&](double a, double b) {
        for (int i = 0; i < 100; ++i)
        {
            const double m = std::sqrt(a * b);
            (inside(m) ? a : b) = m;
        }
        return std::sqrt(a * b);
    };
    return {bisect(centre, 1.0), bisect(centre, 20000.0)};
}
} // namespace

TEST(eqBand, ANewBandIsDisabledAndLeavesTheSignalAlone)
{
    eqBand band;
    EXPECT_FALSE(band.getEnabled());
    band.setGain(12.0);
    StereoBuffer x(signals::sine(1000.0, kRate, 4096), signals::sine(300.0, kRate, 4096));
    const StereoBuffer input = x;
    x.run(band, 512);
    EXPECT_EQ(x.left, input.left);
    EXPECT_EQ(x.right, input.right);
    EXPECT_EQ(band.getMagnitude(1000.0), 1.0);

    band.setEnabled(true);
    band.setBypass(true);
    x.run(band, 512);
    EXPECT_EQ(x.left, input.left);
    EXPECT_EQ(band.getMagnitude(1000.0), 1.0);
    band.setBypass(false);
    EXPECT_NEAR(signals::db(band.getMagnitude(1000.0)), 12.0, 1e-9);
}

TEST(eqBand, EveryTypeShapesAsItsDesignAndSoundsAsItsMagnitude)
{
    const double g = fromDb(9.0);
    const double r = std::sqrt(g);
    const struct
    {
        int type;
        double q;
        bool listen;
        std::vector<std::pair<double, double>> expected; // hz, magnitude from the design's own properties
    } cases[] = {
        {0, 2.0, false, {{2000.0, 2.0}, {20.0, 1.0}}}, // |H(f0)| = Q
        {1, 3.0, false, {{2000.0, M_SQRT1_2}, {6000.0, butterworth(warped(6000) / warped(2000), 3)}}},
        {2, 2.0, false, {{2000.0, 2.0}, {20000.0, 1.0}}},
        {3, 5.0, false, {{2000.0, M_SQRT1_2}, {1000.0, butterworth(warped(2000) / warped(1000), 5)}}},
        {4, 1.4, false, {{2000.0, g}, {20.0, 1.0}}},
        {5, 2.0, false, {{2000.0, shelf(bandVariable(2000, 1000, 3000), 2, g)}, {700.0, shelf(bandVariable(700, 1000, 3000), 2, g)}}},
        {6, 1.0, false, {{2000.0, r}, {5.0, g}}},
        {7, 4.0, false, {{2000.0, r}, {500.0, shelf(warped(500) / warped(2000), 4, g)}}},
        {8, 1.0, false, {{2000.0, r}, {20000.0, g}}},
        {9, 1.0, false, {{2000.0, r}, {8000.0, shelf(warped(2000) / warped(8000), 1, g)}}},
        {10, 1.0, false, {{2000.0, 1.0}}},
        {11, 3.0, false, {{2000.0, butterworth(bandVariable(2000, 1000, 3000), 3)}, {5000.0, butterworth(bandVariable(5000, 1000, 3000), 3)}}},
        {12, 1.0, false, {{2000.0, 0.0}, {20.0, 1.0}}},
        {13, 1.0, false, {{300.0, 1.0}, {2000.0, 1.0}, {9000.0, 1.0}}},
        {14, 1.0, false, {{700.0, 1.0}}},
        {0, 2.0, true, {{2000.0, 2.0}, {20000.0, 1.0}}},   // listens through the high-pass
        {4, 1.0, true, {{2000.0, 1.0}, {20.0, bandPass(20.0, 2000.0, 3.0)}}}, // through the band-pass, Q = 3q
        {14, 1.0, true, {{20.0, 0.0}, {20000.0, 1.0}}},    // gain above 0: the tilt's high-pass
    };
    for (const auto& c : cases)
    {
        auto band = bandOf(c.type, 2000, c.q, 9.0);
        band->setListen(c.listen);
        for (const auto& [hz, magnitude] : c.expected)
            EXPECT_NEAR(band->getMagnitude(hz), magnitude, 2e-3 * std::max(1.0, magnitude))
                << "type " << c.type << (c.listen ? " listening" : "") << " at " << hz;
        for (const double hz : {300.0, 2000.0, 9000.0})
        {
            auto fresh = bandOf(c.type, 2000, c.q, 9.0);
            fresh->setListen(c.listen);
            EXPECT_NEAR(measuredGain(*fresh, hz), band->getMagnitude(hz), 2e-3)
                << "type " << c.type << (c.listen ? " listening" : "") << " at " << hz;
        }
    }
}

TEST(eqBand, QSetsTheButterworthOrder)
{
    const struct
    {
        double q;
        int order;
    } cases[] = {{0.2, 1}, {1.0, 1}, {2.0, 2}, {3.4, 3}, {3.5, 4}, {5.0, 5}, {6.0, 6}, {7.0, 7}, {8.0, 8}, {20.0, 8}};
    for (const auto& c : cases)
        for (const int type : {1, 3})
        {
            auto band = bandOf(type, 1500, c.q, 0.0);
            for (const double hz : {200.0, 1000.0, 1500.0, 2500.0, 6000.0})
            {
                const double x = type == 1 ? warped(hz) / warped(1500) : warped(1500) / warped(hz);
                EXPECT_NEAR(band->getMagnitude(hz), butterworth(x, c.order), 1e-9)
                    << "type " << type << " q " << c.q << " at " << hz;
            }
        }
}

TEST(eqBand, FrequencyIsKeptBetweenTwentyHzAndTheTop)
{
    // A notch shows where the band is: 0 at its frequency.
    for (const int rate : {44100, 96000})
    {
        auto band = bandOf(12, 30000, 2.0, 0.0, rate);
        EXPECT_EQ(band->getFrequency(), 30000);
        EXPECT_LT(band->getMagnitude(20000.0), 1e-6) << rate;
        band->setFrequency(5);
        EXPECT_LT(band->getMagnitude(20.0), 1e-6) << rate;
        EXPECT_GT(band->getMagnitude(19.0), 0.01) << rate; // asked for 19, the query is not moved to 20
    }
    auto low = bandOf(12, 1000, 2.0, 0.0, 1000); // a top of 499 Hz, below the usual 20 kHz
    EXPECT_LT(low->getMagnitude(499.0), 1e-6);
}

TEST(eqBand, QBecomesBandwidthByTheRbjRelation)
{
    // Q is centre over the width between the -3 dB points; the band-pass type
    // takes three times the control.
    for (const double q : {0.5, 1.0, 2.0})
        for (const auto& [type, factor, notch] : {std::tuple{12, 1.0, true}, std::tuple{10, 3.0, false}})
        {
            auto band = bandOf(type, 1000, q, 0.0);
            const auto [low, high] = halfPowerEdges(*band, 1000.0, notch);
            EXPECT_NEAR(std::sqrt(low * high) / (high - low), factor * q, 0.01 * factor * q)
                << "type " << type << " q " << q;
        }
}

TEST(eqBand, BellBandwidthStopsAtTheTop)
{
    // Unlimited, q 0.1 spans 6.7 octaves; at 15 kHz it is held to the 0.83 octaves
    // that end at 20 kHz, where the bell then has half its dB gain.
    auto band = bandOf(4, 15000, 0.1, 12.0, 96000);
    EXPECT_NEAR(signals::db(band->getMagnitude(15000.0)), 12.0, 1e-6);
    EXPECT_NEAR(signals::db(band->getMagnitude(20000.0)), 6.0, 0.5);
    // The same distance from a bell lower down is nearly its full gain.
    auto lower = bandOf(4, 1500, 0.1, 12.0, 96000);
    EXPECT_GT(signals::db(lower->getMagnitude(2000.0)), 11.5);
}

TEST(eqBand, TiltTurnsAroundSevenHundredHz)
{
    for (const double gain : {6.0, -6.0})
    {
        auto band = bandOf(14, 5000, 1.0, gain);
        EXPECT_NEAR(signals::db(band->getMagnitude(20.0)), -gain, 0.05) << gain;
        EXPECT_NEAR(signals::db(band->getMagnitude(700.0)), 0.0, 1e-9) << gain;
        EXPECT_NEAR(signals::db(band->getMagnitude(20000.0)), gain, 0.3) << gain;
        EXPECT_NEAR(signals::db(measuredGain(*band, 100.0)), signals::db(band->getMagnitude(100.0)), 0.01);
        // Listening plays the side being raised.
        band->setListen(true);
        EXPECT_NEAR(band->getMagnitude(20.0), gain > 0.0 ? 0.0 : 1.0, 1e-3) << gain;
        EXPECT_NEAR(band->getMagnitude(20000.0), gain > 0.0 ? 1.0 : 0.0, 2e-3) << gain;
    }
}

TEST(eqBand, ControlsThatATypeLacksReadAsMinus999)
{
    const struct
    {
        int type;
        bool hasGain, hasQ;
    } cases[] = {{0, false, true}, {1, false, false}, {4, true, true}, {5, true, true}, {7, true, false},
                 {8, true, true},  {11, false, true}, {13, false, true}, {14, true, true}};
    for (const auto& c : cases)
    {
        auto band = bandOf(c.type, 1000, 2.5, -4.0);
        EXPECT_EQ(band->getGain(), c.hasGain ? -4.0 : -999.0) << c.type;
        EXPECT_EQ(band->getQ(), c.hasQ ? 2.5 : -999.0) << c.type;
    }
}

TEST(eqBand, MidAndSideModesFilterOnlyTheirPart)
{
    const std::vector<double> tone = signals::sine(1000.0, kRate, 8192);
    std::vector<double> noise(tone.size());
    std::mt19937 random(3);
    std::uniform_real_distribution<double> uniform(-0.5, 0.5);
    for (double& v : noise)
        v = uniform(random);
    std::vector<double> mixed(tone.size());
    for (std::size_t i = 0; i < tone.size(); ++i)
        mixed[i] = tone[i] + noise[i];

    // The same signal through a one-channel band, as a reference.
    auto mono = bandOf(4, 1000, 1.0, 12.0);
    mono->setChannels(1);
    StereoBuffer reference(mixed, mixed);
    reference.run(*mono, 512);
    EXPECT_EQ(reference.right, mixed); // one channel: the second is not touched
    const std::vector<double>& filtered = reference.left;
    std::vector<double> inverted(mixed.size()), filteredInverted(mixed.size());
    for (std::size_t i = 0; i < mixed.size(); ++i)
    {
        inverted[i] = -mixed[i];
        filteredInverted[i] = -filtered[i];
    }

    // Identical channels are all mid, opposite ones all side.
    const struct
    {
        int mode;
        const std::vector<double>& left;
        const std::vector<double>& right;
        const std::vector<double>& expectedLeft;
        const std::vector<double>& expectedRight;
    } cases[] = {
        {1, mixed, mixed, filtered, filtered},
        {2, mixed, mixed, mixed, mixed},
        {2, mixed, inverted, filtered, filteredInverted},
        {1, mixed, inverted, mixed, inverted},
    };
    for (const auto& c : cases)
    {
        auto band = bandOf(4, 1000, 1.0, 12.0);
        band->setStereoMode(c.mode);
        StereoBuffer x(c.left, c.right);
        x.run(*band, 512);
        for (std::size_t i = 0; i < mixed.size(); ++i)
        {
            ASSERT_NEAR(x.left[i], c.expectedLeft[i], 1e-12) << "mode " << c.mode << " sample " << i;
            ASSERT_NEAR(x.right[i], c.expectedRight[i], 1e-12) << "mode " << c.mode << " sample " << i;
        }
    }

    // Listening to the mid or the side alone: that part through the listen design
    // (the band-pass) on both channels.
    std::vector<double> half(mixed.size());
    for (std::size_t i = 0; i < mixed.size(); ++i)
        half[i] = mixed[i] * 0.5;
    auto listenMono = bandOf(4, 1000, 1.0, 12.0);
    listenMono->setChannels(1);
    listenMono->setListen(true);
    StereoBuffer listened(half, half);
    listened.run(*listenMono, 512);
    for (const int mode : {1, 2})
    {
        auto listening = bandOf(4, 1000, 1.0, 12.0);
        listening->setStereoMode(mode);
        listening->setListen(true);
        StereoBuffer oneSide(mixed, std::vector<double>(mixed.size(), 0.0)); // mid = side = half
        oneSide.run(*listening, 512);
        for (std::size_t i = 0; i < mixed.size(); ++i)
        {
            ASSERT_NEAR(oneSide.left[i], listened.left[i], 1e-12) << mode << " " << i;
            ASSERT_EQ(oneSide.right[i], oneSide.left[i]) << mode << " " << i;
        }
    }
    auto listenMid = bandOf(4, 1000, 1.0, 12.0);
    listenMid->setStereoMode(1);
    listenMid->setStereoMode(7); // not a mode: ignored
    EXPECT_EQ(listenMid->getStereoMode(), 1);
}

TEST(eqBand, SaturationIsTransparentSmallAndBendsLarge)
{
    const struct
    {
        double drive, in, out;
    } cases[] = {
        {1.0, 0.01, std::tanh(0.01 * 0.125893) / 0.125893},
        {1.0, 100.0, 7.94325339772664 * std::tanh(12.5893)},
        {1.0, -100.0, -7.94325339772664 * std::tanh(12.5893)},
        {2.0, 1.0, std::tanh(2.0 * 0.125893) / 2.0 / 0.125893},
        {0.0, 5.0, 5.0},   // the limit of the curve as the drive goes to 0
        {1e-12, 5.0, 5.0},
    };
    for (const auto& c : cases)
    {
        auto band = bandOf(4, 1000, 1.0, 0.0); // a 0 dB bell passes the signal
        band->setSaturation(true);
        band->setDrive(c.drive);
        StereoBuffer x(std::vector<double>(64, c.in), std::vector<double>(64, c.in));
        x.run(*band, 64);
        EXPECT_NEAR(x.left.back(), c.out, 1e-9 * std::fabs(c.out)) << c.drive << " " << c.in;
        EXPECT_NEAR(x.right.back(), c.out, 1e-9 * std::fabs(c.out)) << c.drive << " " << c.in;
    }
    EXPECT_NEAR(std::tanh(0.01 * 0.125893) / 0.125893, 0.01, 1e-8);
    EXPECT_NEAR(7.94325339772664 * std::tanh(12.5893), 7.94, 0.01);
}

TEST(eqBand, DynamicModeMovesTheBandByTheBlockPeak)
{
    std::srand(1234);
    eqBand notch;
    notch.setSampleRate(kRate);
    // The same draws as the two builds: two offsets each, the second build's kept.
    std::srand(1234);
    std::rand();
    std::rand();
    const double offset = std::rand() / (RAND_MAX / 5.0);
    ASSERT_NE(offset, std::floor(offset));

    notch.setType(12);
    notch.setQ(1.0);
    notch.setEnabled(true);
    notch.setDynamic(true);
    notch.setFrequency(1000);
    // In silence only the random offset moves it, by offset percent.
    EXPECT_LT(notch.getMagnitude(1000.0 * (1.0 + offset / 100.0)), 1e-6);

    // A block peaking at full scale adds three percent more.
    StereoBuffer full(std::vector<double>(256, 1.0), std::vector<double>(256, 1.0));
    full.run(notch, 256);
    EXPECT_LT(notch.getMagnitude(1000.0 * (1.0 + (offset + 3.0) / 100.0)), 1e-6);

    // The gain moves by the same percentage.
    std::srand(99);
    auto bell = bandOf(4, 1000, 1.0, 10.0);
    bell->setDynamic(true);
    std::srand(99);
    std::rand();
    std::rand();
    const double bellOffset = std::rand() / (RAND_MAX / 5.0);
    bell->setFrequency(999); // re-apply with the dynamic offset
    StereoBuffer loud(std::vector<double>(256, 1.0), std::vector<double>(256, 1.0));
    loud.run(*bell, 256);
    const double factor = 1.0 + (bellOffset + 3.0) / 100.0;
    EXPECT_NEAR(signals::db(bell->getMagnitude(999.0 * factor)), 10.0 * factor, 1e-6);
}

TEST(eqBand, BlockSizeDoesNotChangeTheOutputOfAGlide)
{
    std::vector<std::vector<double>> outputs;
    for (const int block : {1, 32, 480})
    {
        auto band = bandOf(6, 400, 1.0, 6.0);
        StereoBuffer x(signals::sine(220.0, kRate, 9600), signals::sine(330.0, kRate, 9600));
        StereoBuffer first(std::vector<double>(x.left.begin(), x.left.begin() + 4800),
                           std::vector<double>(x.right.begin(), x.right.begin() + 4800));
        first.run(*band, block);
        band->setGain(-6.0);
        band->setFrequency(800);
        StereoBuffer second(std::vector<double>(x.left.begin() + 4800, x.left.end()),
                            std::vector<double>(x.right.begin() + 4800, x.right.end()));
        second.run(*band, block);
        first.left.insert(first.left.end(), second.left.begin(), second.left.end());
        first.left.insert(first.left.end(), second.right.begin(), second.right.end());
        outputs.push_back(first.left);
    }
    EXPECT_EQ(outputs[1], outputs[0]);
    EXPECT_EQ(outputs[2], outputs[0]);
}

TEST(eqBand, SurvivesWhatWouldBreakIt)
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* what;
        void (*set)(eqBand&);
    } cases[] = {
        {"five channels", [](eqBand& b) { b.setChannels(5); }},
        {"no channels", [](eqBand& b) { b.setChannels(0); }},
        {"type 15", [](eqBand& b) { b.setType(15); }},
        {"type -1", [](eqBand& b) { b.setType(-1); }},
        {"steep low shelf", [](eqBand& b) { b.setType(6); b.setGain(18.0); b.setQ(8.0); }},
        {"steep high shelf, dynamic", [](eqBand& b) { b.setType(8); b.setGain(-12.0); b.setQ(7.9); b.setDynamic(true); }},
        {"Butterworth band shelf at 15 kHz", [](eqBand& b) { b.setSampleRate(44100); b.setType(5); b.setGain(6.0); b.setFrequency(15000); }},
        {"Butterworth band-pass at 20 kHz", [](eqBand& b) { b.setSampleRate(44100); b.setType(11); b.setFrequency(20000); }},
        {"Butterworth band-pass, dynamic", [](eqBand& b) { b.setSampleRate(44100); b.setType(11); b.setFrequency(19000); b.setDynamic(true); }},
        {"saturation without drive", [](eqBand& b) { b.setSaturation(true); b.setDrive(0.0); }},
        {"Q not a number", [](eqBand& b) { b.setQ(nan); }},
        {"gain not a number", [](eqBand& b) { b.setGain(nan); }},
        {"rate 0", [](eqBand& b) { b.setSampleRate(0); }},
        {"negative rate, dynamic", [](eqBand& b) { b.setSampleRate(-48000); b.setDynamic(true); }},
        {"order 100", [](eqBand& b) { b.setType(3); b.setOrder(100); }},
    };
    std::mt19937 random(5);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> noise(8192);
    for (double& v : noise)
        v = uniform(random);
    for (const auto& c : cases)
    {
        auto band = bandOf(4, 2000, 1.0, 6.0);
        c.set(*band);
        StereoBuffer x(noise, noise);
        x.run(*band, 500);
        EXPECT_TRUE(signals::allNormalOrZero(x.left.data(), x.left.size())) << c.what;
        EXPECT_TRUE(signals::allNormalOrZero(x.right.data(), x.right.size())) << c.what;
        EXPECT_TRUE(std::isfinite(band->getMagnitude(1000.0))) << c.what;
        EXPECT_GE(band->getType(), 0) << c.what;
        EXPECT_LT(band->getType(), eqBand::kTypeCount) << c.what;
    }
}

TEST(eqBand, FaultyValuesAreRefusedOrLimited)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto band = bandOf(4, 2000, 1.0, 6.0);
    const double before = band->getMagnitude(2500.0);
    band->setQ(nan);
    band->setGain(nan);
    EXPECT_EQ(band->getMagnitude(2500.0), before); // the designs keep what they had

    band->setType(15);
    EXPECT_EQ(band->getType(), 4);

    // Five channels are two: both are filtered.
    band->setChannels(5);
    StereoBuffer both(signals::sine(2000.0, kRate, 1024), signals::sine(2000.0, kRate, 1024));
    const std::vector<double> input = both.right;
    both.run(*band, 256);
    EXPECT_NE(both.right, input);

    // No channels is one: only the first is filtered.
    band->setChannels(0);
    StereoBuffer x(signals::sine(2000.0, kRate, 1024), signals::sine(2000.0, kRate, 1024));
    const std::vector<double> right = x.right;
    x.run(*band, 256);
    EXPECT_EQ(x.right, right);
    EXPECT_NE(x.left, right);

    // Rate 0 is 44.1 kHz: a notch asked for 30 kHz sits at the 20 kHz top.
    auto notch = bandOf(12, 30000, 2.0, 0.0, 0);
    EXPECT_LT(notch->getMagnitude(20000.0), 1e-6);
    StereoBuffer tone(signals::sine(20000.0, 44100, 8192), signals::sine(20000.0, 44100, 8192));
    tone.run(*notch, 256);
    EXPECT_LT(signals::amplitudeAt(tone.left, 20000.0, 44100, 4096, 8192), 1e-3);
}

// No input or setting leaves a band broken. A bad sample used to pin the dynamic
// mode's followers (at infinity the band sat at 20 kHz, Q 8, for good) or to stay in
// the filters; it now enters as 0, so the output is the same input's with a 0 there.
// A drive that is not finite is refused: the output is that of a band that never saw it.
TEST(eqBand, BadSamplesEnterAsZeroAndANonFiniteDriveIsRefused)
{
    struct Setup
    {
        const char* what;
        int type;
        bool dynamic, saturation;
        int stereoMode;
    };
    const Setup setups[] = {
        {"dynamic bell", 4, true, false, eqBand::kStereo},
        {"dynamic Butterworth band shelf, saturated, mid only", 5, true, true, eqBand::kMidOnly},
        {"low shelf", 6, false, false, eqBand::kStereo},
    };
    // Identical random offsets for the two bands of a comparison.
    const auto band = [](const Setup& s) {
        std::srand(42);
        auto b = bandOf(s.type, 2000, 1.0, 12.0);
        b->setDynamic(s.dynamic);
        b->setSaturation(s.saturation);
        b->setStereoMode(s.stereoMode);
        return b;
    };
    const std::vector<double> left = signals::sine(2000.0, kRate, 8192, 0.5);
    const std::vector<double> right = signals::sine(700.0, kRate, 8192, 0.3);
    for (const Setup& setup : setups)
        for (const BadSamples& bad : kBadSamples)
        {
            SCOPED_TRACE(testing::Message() << setup.what << ", " << bad.what);
            auto dirty = band(setup), clean = band(setup);
            StereoBuffer got(bad.into(left, 1000), bad.into(right, 3000));
            StereoBuffer want(bad.zeroedIn(left, 1000), bad.zeroedIn(right, 3000));
            got.run(*dirty, 256);
            want.run(*clean, 256);
            ASSERT_TRUE(signals::allNormalOrZero(got.left.data(), got.left.size()));
            ASSERT_TRUE(signals::allNormalOrZero(got.right.data(), got.right.size()));
            EXPECT_EQ(got.left, want.left);
            EXPECT_EQ(got.right, want.right);
        }

    constexpr double kInf = std::numeric_limits<double>::infinity();
    for (const double drive : {std::numeric_limits<double>::quiet_NaN(), kInf, -kInf})
    {
        SCOPED_TRACE(drive);
        auto dirty = band(setups[1]), clean = band(setups[1]);
        dirty->setDrive(drive);
        StereoBuffer got(left, right), want(left, right);
        got.run(*dirty, 256);
        want.run(*clean, 256);
        ASSERT_TRUE(signals::allNormalOrZero(got.left.data(), got.left.size()));
        EXPECT_EQ(got.left, want.left);
        EXPECT_EQ(got.right, want.right);
    }
}

TEST(eqBand, ProcessDoesNotAllocate)
{
    std::srand(7);
    for (const int type : {4, 5, 11, 14})
    {
        auto band = bandOf(type, 3000, 3.45, 6.0); // dynamic q moves the Butterworth order between 3 and 4
        band->setDynamic(true);
        band->setSaturation(true);
        band->setStereoMode(1);
        StereoBuffer x(signals::sine(3000.0, kRate, 48000, 0.9), signals::sine(200.0, kRate, 48000, 0.5));
        {
            AllocationCounter counter;
            x.run(*band, 64);
            band->setListen(true);
            x.run(*band, 64);
            band->setGain(-3.0);
            x.run(*band, 64);
            EXPECT_EQ(counter.count(), 0u) << type;
        }
        EXPECT_TRUE(signals::allNormalOrZero(x.left.data(), x.left.size())) << type;
    }
}

TEST(eqBand, ARebuildOnAnotherThreadNeverBreaksProcessing)
{
    auto band = bandOf(5, 2000, 3.0, 9.0);
    std::atomic<bool> done{false};
    std::thread rebuilder([&] {
        for (int i = 0; i < 200 && !done; ++i)
            band->setSampleRate(i % 2 == 0 ? 44100 : 96000);
        done = true;
    });
    std::mt19937 random(11);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> left(256), right(256);
    bool finite = true;
    while (!done)
    {
        for (std::size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = uniform(random);
        double* channels[] = {left.data(), right.data()};
        band->process(channels, 256);
        finite = finite && signals::allNormalOrZero(left.data(), left.size());
    }
    rebuilder.join();
    EXPECT_TRUE(finite);
}
