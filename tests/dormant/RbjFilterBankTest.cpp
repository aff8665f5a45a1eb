// The RBJ filter bank measured with signals: each type's defining gains and the shelves'
// whole response against the cookbook's analogue prototypes, the redesign threshold, the
// limits of a design, the type codes that name no filter, history across type changes,
// and no allocation.
#include "dormant/RbjFilterBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

#include "dormant/BadSamples.h"
#include "support/AllocationCounter.h"
#include "support/Signals.h"

namespace
{
constexpr int kRate = 44100;
constexpr int kCorner = 1000;
constexpr std::size_t kLength = 2 * kRate; // the second half is measured, the filter settled
constexpr std::size_t kSettled = kRate;

// Two channels of one signal, handed to the bank as it takes them.
struct Stereo
{
    explicit Stereo(std::vector<double> signal) : left(signal), right(std::move(signal)) {}

    double** buffers() noexcept
    {
        pointers[0] = left.data();
        pointers[1] = right.data();
        return pointers;
    }

    std::vector<double> left, right;
    double* pointers[2] = {};
};

std::vector<double> constant(std::size_t n) { return std::vector<double>(n, 1.0); }

std::vector<double> alternating(std::size_t n)
{
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = i % 2 == 0 ? 1.0 : -1.0;
    return x;
}

std::vector<double> noise(std::size_t n, unsigned seed = 7)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(n);
    for (double& v : x)
        v = dist(rng);
    return x;
}

// The settled gain for a constant, an alternating and a sine input: the mean of the
// output, the mean of the output against the alternation, the sine's amplitude.
double gainAtDc(const std::vector<double>& y)
{
    double sum = 0.0;
    for (std::size_t i = kSettled; i < y.size(); ++i)
        sum += y[i];
    return std::abs(sum / static_cast<double>(y.size() - kSettled));
}

double gainAtNyquist(const std::vector<double>& y)
{
    double sum = 0.0;
    for (std::size_t i = kSettled; i < y.size(); ++i)
        sum += i % 2 == 0 ? y[i] : -y[i];
    return std::abs(sum / static_cast<double>(y.size() - kSettled));
}

double gainAtCorner(const std::vector<double>& y) { return signals::amplitudeAt(y, kCorner, kRate, kSettled, y.size()); }

struct Setting
{
    int type;
    double gainDb;
    double q;
};

void configure(RbjFilterBank& bank, const Setting& s)
{
    bank.setType(s.type);
    bank.setFrequency(kCorner);
    bank.setGain(s.gainDb);
    bank.setQ(s.q);
    bank.setEnabled(true);
}

// Runs the signal through a bank of the setting on both channels; both must agree.
std::vector<double> run(const Setting& s, std::vector<double> signal)
{
    RbjFilterBank bank;
    configure(bank, s);
    Stereo io(std::move(signal));
    bank.process(io.buffers(), static_cast<int>(io.left.size()));
    EXPECT_EQ(io.left, io.right) << "both channels are designed alike";
    return io.left;
}

double amplitude(double db) { return std::pow(10.0, db / 20.0); }

double largestDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double largest = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

// What a 0 dB peaking filter leaves of a unit signal: rounding only.
constexpr double kRounding = 1e-14;
} // namespace

TEST(RbjFilterBank, EachTypeHasTheCookbookGainsAtDcTheCornerAndNyquist)
{
    constexpr double kQ = 2.0;
    constexpr double kBoostDb = 6.0;
    struct Case
    {
        const char* name;
        Setting setting;
        double dc, corner, nyquist;
    };
    // The analogue prototypes at s = 0, j and infinity; the bilinear transform keeps the
    // corner's gain, and a shelf's corner lies halfway in dB.
    const std::vector<Case> cases = {
        {"low-pass", {RbjFilterBank::kLowPass, 0.0, kQ}, 1.0, kQ, 0.0},
        {"high-pass", {RbjFilterBank::kHighPass, 0.0, kQ}, 0.0, kQ, 1.0},
        {"peaking", {RbjFilterBank::kPeakingEQ, kBoostDb, kQ}, 1.0, amplitude(kBoostDb), 1.0},
        {"peaking cut", {RbjFilterBank::kPeakingEQ, -kBoostDb, kQ}, 1.0, amplitude(-kBoostDb), 1.0},
        {"low shelf", {RbjFilterBank::kLowShelf, kBoostDb, kQ}, amplitude(kBoostDb), amplitude(kBoostDb / 2), 1.0},
        {"high shelf", {RbjFilterBank::kHighShelf, kBoostDb, kQ}, 1.0, amplitude(kBoostDb / 2), amplitude(kBoostDb)},
        {"band-pass", {RbjFilterBank::kBandPass, kBoostDb, kQ}, 0.0, kQ, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(gainAtDc(run(c.setting, constant(kLength))), c.dc, 1e-9);
        EXPECT_NEAR(gainAtCorner(run(c.setting, signals::sine(kCorner, kRate, kLength))), c.corner, 1e-3 * c.corner);
        EXPECT_NEAR(gainAtNyquist(run(c.setting, alternating(kLength))), c.nyquist, 1e-9);
    }
}

// Away from DC, the corner and Nyquist a shelf's gain depends on Q. The bilinear transform
// maps the digital frequency w onto the analogue prototype at s = j tan(w / 2) / tan(w0 / 2),
// so the cookbook's prototypes with the shelves' Q, clamped to 0.1 .. 10, give the whole
// response; the bank's is read off its impulse response.
TEST(RbjFilterBank, ShelvesFollowTheCookbookResponseForEachQAndGain)
{
    constexpr std::size_t kImpulseLength = 16384; // every design here has decayed far below rounding
    const double w0 = 2.0 * std::numbers::pi * kCorner / kRate;
    const auto prototype = [w0](int type, double gainDb, double q, double w) {
        const double a = std::pow(10.0, gainDb / 40.0);
        const double damping = std::sqrt(a) / std::clamp(q, 0.1, 10.0);
        const std::complex<double> s(0.0, std::tan(w / 2.0) / std::tan(w0 / 2.0));
        const std::complex<double> h = type == RbjFilterBank::kLowShelf
                                           ? a * (s * s + damping * s + a) / (a * s * s + damping * s + 1.0)
                                           : a * (a * s * s + damping * s + 1.0) / (s * s + damping * s + a);
        return std::abs(h);
    };
    const auto measured = [](const std::vector<double>& h, double w) {
        std::complex<double> sum;
        for (std::size_t n = 0; n < h.size(); ++n)
            sum += h[n] * std::polar(1.0, -w * static_cast<double>(n));
        return std::abs(sum);
    };
    std::vector<double> impulse(kImpulseLength, 0.0);
    impulse[0] = 1.0;
    for (const int type : {RbjFilterBank::kLowShelf, RbjFilterBank::kHighShelf})
        for (const double q : {0.3, 0.707, 2.5, 8.0, 25.0})
            for (const double gainDb : {-15.0, -4.0, 3.0, 12.0})
            {
                SCOPED_TRACE(testing::Message() << "type " << type << ", Q " << q << ", " << gainDb << " dB");
                const auto h = run({type, gainDb, q}, impulse);
                for (double hz = 20.0; hz < 20000.0; hz *= 1.25)
                {
                    const double w = 2.0 * std::numbers::pi * hz / kRate;
                    const double want = prototype(type, gainDb, q, w);
                    ASSERT_NEAR(measured(h, w), want, 1e-9 * want) << hz << " Hz";
                }
            }
}

TEST(RbjFilterBank, ANewBankIsDisabledAndOnceEnabledPassesEverySignalUnchanged)
{
    RbjFilterBank bank;
    EXPECT_EQ(bank.getType(), RbjFilterBank::kPeakingEQ);
    EXPECT_EQ(bank.getFrequency(), 1000);
    EXPECT_EQ(bank.getGain(), 0.0);
    EXPECT_EQ(bank.getQ(), 0.707);
    EXPECT_FALSE(bank.isEnabled());

    const auto input = noise(4096);
    Stereo io(input);
    io.left[0] = 5.0; // the bank must not touch it while disabled
    bank.process(io.buffers(), 4096);
    EXPECT_EQ(io.left[0], 5.0);

    bank.setEnabled(true);
    Stereo enabled(input);
    bank.process(enabled.buffers(), 4096);
    EXPECT_LT(largestDifference(enabled.left, input), kRounding);
    EXPECT_LT(largestDifference(enabled.right, input), kRounding);
}

TEST(RbjFilterBank, ABypassedBankTouchesNothing)
{
    RbjFilterBank bank;
    configure(bank, {RbjFilterBank::kPeakingEQ, 12.0, 1.0});
    bank.setBypassed(true);
    const auto input = signals::sine(kCorner, kRate, 4096);
    Stereo io(input);
    bank.process(io.buffers(), 4096);
    EXPECT_EQ(io.left, input);
    EXPECT_TRUE(bank.isBypassed());
}

TEST(RbjFilterBank, GainAndQChangesWithinTheThresholdAreNotStored)
{
    RbjFilterBank bank;
    bank.setEnabled(true);
    const auto input = signals::sine(kCorner, kRate, 4096);

    bank.setGain(0.0005);
    bank.setQ(0.7075);
    EXPECT_EQ(bank.getGain(), 0.0);
    EXPECT_EQ(bank.getQ(), 0.707);
    Stereo unchanged(input);
    bank.process(unchanged.buffers(), 4096);
    EXPECT_LT(largestDifference(unchanged.left, input), kRounding);

    bank.setGain(0.002);
    EXPECT_EQ(bank.getGain(), 0.002);
    Stereo boosted(input);
    bank.process(boosted.buffers(), 4096);
    EXPECT_GT(largestDifference(boosted.left, input), 1e-5);
}

TEST(RbjFilterBank, CodesThatNameNoFilterLeaveTheBuffersUntouched)
{
    const auto input = noise(1024);
    for (const int code : {1, 3, 5, 7, 9, 11, -1, -2, 12, 13, 100, INT_MIN, INT_MAX})
    {
        SCOPED_TRACE(code);
        RbjFilterBank bank;
        // Filters of a neighbouring type exist, so a code could reach them.
        configure(bank, {RbjFilterBank::kBandPass, 6.0, 2.0});
        configure(bank, {RbjFilterBank::kPeakingEQ, 6.0, 2.0});
        bank.setType(code);
        EXPECT_EQ(bank.getType(), code);
        Stereo io(input);
        bank.process(io.buffers(), 1024);
        EXPECT_EQ(io.left, input);
        EXPECT_EQ(io.right, input);

        bank.setType(RbjFilterBank::kHighPass);
        bank.process(io.buffers(), 1024);
        EXPECT_NEAR(gainAtDc(io.left), 0.0, 0.05) << "a valid type works again";
    }
}

TEST(RbjFilterBank, SwitchingTypeAndBackCarriesOnWithTheOldFiltersHistory)
{
    const Setting peak{RbjFilterBank::kPeakingEQ, 9.0, 4.0};
    const auto input = noise(2048);
    const std::vector<double> first(input.begin(), input.begin() + 1024);
    const std::vector<double> second(input.begin() + 1024, input.end());

    RbjFilterBank straight;
    configure(straight, peak);
    Stereo whole(input);
    straight.process(whole.buffers(), 2048);

    RbjFilterBank switched;
    configure(switched, peak);
    Stereo a(first);
    switched.process(a.buffers(), 1024);
    switched.setType(RbjFilterBank::kLowPass);
    Stereo other(noise(1024, 99));
    switched.process(other.buffers(), 1024);
    switched.setType(RbjFilterBank::kPeakingEQ);
    Stereo b(second);
    switched.process(b.buffers(), 1024);

    EXPECT_EQ(std::vector<double>(whole.left.begin() + 1024, whole.left.end()), b.left);
    EXPECT_EQ(std::vector<double>(whole.right.begin() + 1024, whole.right.end()), b.right);
}

TEST(RbjFilterBank, ChannelsAreAtMostTwoAndOnlyThoseAreProcessed)
{
    RbjFilterBank bank;
    configure(bank, {RbjFilterBank::kLowPass, 0.0, 0.707});
    bank.setChannels(5);
    EXPECT_EQ(bank.getChannels(), 2);

    const auto input = noise(512);
    bank.setChannels(1);
    Stereo one(input);
    bank.process(one.buffers(), 512);
    EXPECT_NE(one.left, input);
    EXPECT_EQ(one.right, input);

    bank.setChannels(0);
    Stereo none(input);
    bank.process(none.buffers(), 512);
    EXPECT_EQ(none.left, input);
}

TEST(RbjFilterBank, OnlyTheShelvesLimitQ)
{
    const auto input = noise(4096);
    const auto same = [&](Setting a, Setting b) { return run(a, input) == run(b, input); };
    EXPECT_TRUE(same({RbjFilterBank::kLowShelf, 6.0, 50.0}, {RbjFilterBank::kLowShelf, 6.0, 10.0}));
    EXPECT_TRUE(same({RbjFilterBank::kHighShelf, 6.0, 0.05}, {RbjFilterBank::kHighShelf, 6.0, 0.1}));
    EXPECT_FALSE(same({RbjFilterBank::kLowShelf, 6.0, 9.0}, {RbjFilterBank::kLowShelf, 6.0, 10.0}));
    EXPECT_FALSE(same({RbjFilterBank::kPeakingEQ, 6.0, 50.0}, {RbjFilterBank::kPeakingEQ, 6.0, 10.0}));
}

TEST(RbjFilterBank, DesignsKeepTheFrequencyBelowNyquistAndQAboveZero)
{
    const auto input = noise(4096);
    const auto output = [&](int type, int frequency, double q) {
        RbjFilterBank bank;
        configure(bank, {type, 6.0, 0.707});
        bank.setFrequency(frequency);
        bank.setQ(q);
        Stereo io(input);
        bank.process(io.buffers(), 4096);
        return io.left;
    };
    for (const int type : {0, 2, 4, 6, 8, 10})
    {
        SCOPED_TRACE(type);
        EXPECT_EQ(output(type, 30000, 0.707), output(type, kRate / 2 - 1, 0.707));
        EXPECT_EQ(output(type, 0, 0.707), output(type, 1, 0.707));
        EXPECT_EQ(output(type, -500, 0.707), output(type, 1, 0.707));
        EXPECT_EQ(output(type, 5000, 0.0), output(type, 5000, type == 6 || type == 8 ? 0.1 : 0.01));
    }
}

TEST(RbjFilterBank, FaultySettingsGiveFiniteBoundedOutput)
{
    struct Fault
    {
        const char* what;
        void (*apply)(RbjFilterBank&);
    };
    const std::vector<Fault> faults = {
        {"30 kHz at 44.1 kHz", [](RbjFilterBank& b) { b.setFrequency(30000); }},
        {"negative frequency", [](RbjFilterBank& b) { b.setFrequency(-1000); }},
        {"Q of 0", [](RbjFilterBank& b) { b.setQ(0.0); }},
        {"negative Q", [](RbjFilterBank& b) { b.setQ(-2.0); }},
        {"infinite Q", [](RbjFilterBank& b) { b.setQ(INFINITY); }},
        {"infinite gain", [](RbjFilterBank& b) { b.setGain(INFINITY); }},
        {"not-a-number gain", [](RbjFilterBank& b) { b.setGain(NAN); }},
        {"rate of 0", [](RbjFilterBank& b) { b.setSampleRate(0); }},
        {"negative rate", [](RbjFilterBank& b) { b.setSampleRate(-44100); }},
        {"rate of 1", [](RbjFilterBank& b) { b.setSampleRate(1); }},
        {"rate of 0, then a new type", [](RbjFilterBank& b) { b.setSampleRate(0); b.setType(RbjFilterBank::kBandPass); }},
    };
    const auto input = noise(kRate);
    for (const Fault& fault : faults)
        for (const int type : {0, 2, 4, 6, 8, 10})
        {
            SCOPED_TRACE(testing::Message() << fault.what << ", type " << type);
            RbjFilterBank bank;
            configure(bank, {type, 6.0, 0.707});
            fault.apply(bank);
            bank.markDirty();
            Stereo io(input);
            bank.process(io.buffers(), kRate);
            ASSERT_TRUE(signals::allNormalOrZero(io.left.data(), io.left.size()));
            for (const double y : io.left)
                ASSERT_LT(std::abs(y), 10.0);
        }
}

// No input or setting leaves the bank broken: it has no reset and keeps its history, so
// a bad sample enters as 0 (the output is the same input's with a 0 there), and a setting
// whose design is not finite (a gain of 12,000 dB: 10^(gain/20) overflows) is refused:
// the bank plays on as one that never saw it, through later good settings too.
TEST(RbjFilterBank, BadSamplesEnterAsZeroAndSettingsWithoutAFiniteDesignAreRefused)
{
    const std::vector<double> input = noise(8192);
    const auto play = [&](RbjFilterBank& bank, std::vector<double> signal) {
        Stereo io(std::move(signal));
        for (std::size_t at = 0; at < io.left.size(); at += 512)
        {
            double* b[2] = {io.left.data() + at, io.right.data() + at};
            bank.process(b, 512);
        }
        EXPECT_TRUE(signals::allNormalOrZero(io.left.data(), io.left.size()));
        return io.left;
    };
    for (const int type : {RbjFilterBank::kPeakingEQ, RbjFilterBank::kLowShelf, RbjFilterBank::kBandPass})
        for (const BadSamples& bad : kBadSamples)
        {
            SCOPED_TRACE(testing::Message() << "type " << type << ", " << bad.what);
            RbjFilterBank dirty, clean;
            configure(dirty, {type, 6.0, 2.0});
            configure(clean, {type, 6.0, 2.0});
            EXPECT_EQ(play(dirty, bad.into(input, 700)), play(clean, bad.zeroedIn(input, 700)));
        }

    struct Refused
    {
        const char* what;
        Setting start;
        void (*apply)(RbjFilterBank&);
    };
    const Refused refused[] = {
        {"gain 12,000 dB", {RbjFilterBank::kPeakingEQ, 6.0, 0.707}, [](RbjFilterBank& b) { b.setGain(12000.0); }},
        {"gain 1e308 dB", {RbjFilterBank::kHighShelf, 6.0, 0.707}, [](RbjFilterBank& b) { b.setGain(1e308); }},
        {"gain -1e308 dB", {RbjFilterBank::kPeakingEQ, 6.0, 0.707}, [](RbjFilterBank& b) { b.setGain(-1e308); }},
        {"gain 6,200 dB, a finite design of infinite gain", {RbjFilterBank::kLowShelf, 6.0, 0.707},
         [](RbjFilterBank& b) { b.setGain(6200.0); }},
        // A low-pass has no gain, so 12,000 dB is taken; a shelf cannot be made with it.
        {"a shelf after 12,000 dB on a low-pass", {RbjFilterBank::kLowPass, 12000.0, 0.707},
         [](RbjFilterBank& b) { b.setType(RbjFilterBank::kLowShelf); }},
    };
    for (const Refused& r : refused)
    {
        SCOPED_TRACE(r.what);
        RbjFilterBank dirty, clean;
        configure(dirty, r.start);
        configure(clean, r.start);
        const auto first = play(clean, input);
        r.apply(dirty);
        EXPECT_EQ(dirty.getGain(), clean.getGain());
        EXPECT_EQ(dirty.getType(), clean.getType());
        EXPECT_EQ(play(dirty, input), first);
        // A good setting afterwards is taken by both alike.
        dirty.setGain(-3.0);
        clean.setGain(-3.0);
        EXPECT_EQ(play(dirty, input), play(clean, input));
    }
}

TEST(RbjFilterBank, ProcessAllocatesNothing)
{
    RbjFilterBank bank;
    bank.setEnabled(true);
    Stereo io(noise(512));
    for (const int type : {0, 2, 4, 6, 8, 10, 3})
    {
        bank.setType(type); // the first selection of a type makes its filters
        bank.markDirty();
        const AllocationCounter allocations;
        bank.process(io.buffers(), 512);
        EXPECT_EQ(allocations.count(), 0u) << "type " << type;
    }
}
