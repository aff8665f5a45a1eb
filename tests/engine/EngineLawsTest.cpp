// The engine's gain laws and filter designs, each checked against a plain computation
// written out here rather than against the engine's own helpers.
#include "engine/TolvesEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "support/Signals.h"

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

double dB(double db) { return std::pow(10.0, db / 20.0); }

struct GainCase
{
    std::string what;
    bool driveOn;
    double driveAmount;
    double outputDb;
    double gain; // on small signals, where the drive curve is a straight line
};

// Pre-gain 10^(amount x 24 / 20) into the drive, taken back down by its square root:
// small signals rise by amount x 12 dB. The output gain is 10^(dB / 20).
const std::vector<GainCase> kGainCases = {
    {"drive at amount 1: x3.98", true, 1.0, 0.0, 3.981071705534972},
    {"drive at amount 0.5", true, 0.5, 0.0, dB(6.0)},
    {"output +6 dB", false, 0.0, 6.0, dB(6.0)},
    {"output -12 dB", false, 0.0, -12.0, dB(-12.0)},
    {"drive and output", true, 0.75, -4.0, dB(9.0 - 4.0)},
};

TolvesEngine& setUp(TolvesEngine& e, const GainCase& c)
{
    e.setSampleRate(kRate);
    e.prepare(kBlock);
    e.setDriveOn(c.driveOn);
    e.setDriveAmount(c.driveAmount);
    e.setOutputGain(c.outputDb);
    return e; // Tolve 0: the detector's gain is exactly 1
}

// |H(e^jw)| of a section given by its cookbook coefficients.
double magnitude(double b0, double b1, double b2, double a0, double a1, double a2, double w)
{
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
    return std::abs((b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2));
}

double magnitude(const fw::Biquad& f, double w)
{
    return magnitude(f.b0(), f.b1(), f.b2(), 1.0, f.a1(), f.a2(), w);
}

// The RBJ cookbook designs, at angular frequency w0 = 2 pi f / rate.
double cookbookHighPass(double w0, double q, double w)
{
    const double c = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
    return magnitude((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha, w);
}

double cookbookLowPass(double w0, double q, double w)
{
    const double c = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
    return magnitude((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha, w);
}

double cookbookPeaking(double w0, double gainDb, double q, double w)
{
    const double a = std::pow(10.0, gainDb / 40.0), c = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
    return magnitude(1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a, w);
}

double angular(double hz, double rate) { return 2.0 * std::numbers::pi * hz / rate; }

void runBlock(TolvesEngine& engine, const std::vector<double>& in)
{
    std::vector<double> out(in.size());
    const double* inputs[] = {in.data()};
    double* outputs[] = {out.data()};
    engine.processBlock(inputs, outputs, static_cast<int>(in.size()));
}
} // namespace

TEST(EngineLaws, DriveAndOutputGainOnSmallSignalsSampleBySample)
{
    for (const GainCase& c : kGainCases)
    {
        TolvesEngine e;
        setUp(e, c);
        for (const double x : {1e-6, -3e-7})
            EXPECT_NEAR(e.processSample(x) / x, c.gain, 1e-9 * c.gain) << c.what;
    }
}

TEST(EngineLaws, DriveAndOutputGainOnSmallSignalsThroughTheBlockPath)
{
    // A low tone far inside the oversampler's pass band, over whole periods after it settled.
    constexpr double kTone = 200.0, kAmplitude = 1e-4;
    constexpr std::size_t kPeriod = 240, kStart = 4 * kPeriod, kLength = 16 * kPeriod;
    const std::vector<double> in = signals::sine(kTone, kRate, kStart + kLength, kAmplitude);
    for (const GainCase& c : kGainCases)
    {
        TolvesEngine e;
        setUp(e, c);
        std::vector<double> out(in.size());
        for (std::size_t done = 0; done < in.size(); done += kBlock)
        {
            const int n = static_cast<int>(std::min<std::size_t>(kBlock, in.size() - done));
            const double* inputs[] = {in.data() + done};
            double* outputs[] = {out.data() + done};
            e.processBlock(inputs, outputs, n);
        }
        const double gain = signals::amplitudeAt(out, kTone, kRate, kStart, kStart + kLength) / kAmplitude;
        EXPECT_NEAR(gain, c.gain, 1e-3 * c.gain) << c.what;
    }
}

TEST(EngineLaws, FocusFiltersMatchTheCookbookAtAndAroundTheirCorners)
{
    const struct
    {
        double hpf, lpf, bellHz, bellDb, bellQ;
    } settings[] = {
        {30.0, 18000.0, 1000.0, 6.0, 1.0},
        {200.0, 4000.0, 2500.0, -9.0, 3.0},
    };
    for (const auto& s : settings)
    {
        TolvesEngine e;
        e.setSampleRate(kRate);
        e.setFocusHPFFreq(s.hpf);
        e.setFocusLPFFreq(s.lpf);
        e.setFocusBellFreq(s.bellHz);
        e.setFocusBellGain(s.bellDb);
        e.setFocusBellQ(s.bellQ);
        const double rate = e.workingRate();
        const std::string what = "bell " + std::to_string(s.bellDb) + " dB";

        // At the corner a high- or low-pass of Q 0.7071 gives -3 dB; the bell gives its gain.
        EXPECT_NEAR(magnitude(e.focusHighPass(), angular(s.hpf, rate)), 0.7071, 1e-4) << what;
        EXPECT_NEAR(magnitude(e.focusLowPass(), angular(s.lpf, rate)), 0.7071, 1e-4) << what;
        EXPECT_NEAR(magnitude(e.focusBell(), angular(s.bellHz, rate)), dB(s.bellDb), 1e-9) << what;
        for (const double ratio : {0.5, 1.0, 2.0})
        {
            EXPECT_NEAR(magnitude(e.focusHighPass(), angular(s.hpf * ratio, rate)),
                        cookbookHighPass(angular(s.hpf, rate), 0.7071, angular(s.hpf * ratio, rate)), 1e-9)
                << what;
            EXPECT_NEAR(magnitude(e.focusLowPass(), angular(s.lpf * ratio, rate)),
                        cookbookLowPass(angular(s.lpf, rate), 0.7071, angular(s.lpf * ratio, rate)), 1e-9)
                << what;
            EXPECT_NEAR(magnitude(e.focusBell(), angular(s.bellHz * ratio, rate)),
                        cookbookPeaking(angular(s.bellHz, rate), s.bellDb, s.bellQ, angular(s.bellHz * ratio, rate)),
                        1e-9)
                << what;
        }
    }
}

TEST(EngineLaws, TheDetectorsHighPassSitsAt20HzOfTheWorkingRate)
{
    for (const double hostRate : {44100.0, 96000.0, 192000.0})
    {
        TolvesEngine e;
        e.setSampleRate(hostRate);
        const double rate = e.workingRate();
        const fw::Biquad& highPass = e.detector().highPass;
        EXPECT_NEAR(magnitude(highPass, angular(20.0, rate)), 0.707, 1e-4) << hostRate;
        // So far below the working rate the coefficients round to about 1e-9.
        for (const double hz : {10.0, 40.0, 1000.0})
            EXPECT_NEAR(magnitude(highPass, angular(hz, rate)),
                        cookbookHighPass(angular(20.0, rate), 0.707, angular(hz, rate)), 1e-6)
                << hostRate << " at " << hz;
    }
}

// After a steady full-scale block the chosen release is 499 ms. One louder sample then
// moves the estimate; it is taken when it differs from 499 by more than a tenth.
TEST(EngineLaws, AutoTimeTakesAnEstimateThatDiffersByMoreThanATenth)
{
    const struct
    {
        double power; // of the one louder sample
        bool accepted;
    } cases[] = {
        {1.23, true},   // about a fifth away
        {1.125, true},  // about an eighth away
        {1.056, false}, // about a twentieth away
    };
    for (const auto& c : cases)
    {
        TolvesEngine e; // 1x until a rate is set: each block is one estimate
        e.prepare(8192);
        e.setAutoReleaseMode(1);
        runBlock(e, std::vector<double>(5000, 1.0));
        const double chosen = e.chosenReleaseMs();
        ASSERT_NEAR(chosen, 499.0, 1e-9);

        runBlock(e, {std::sqrt(c.power)});
        const double candidate = std::max(50.0, 50.0 + 450.0 / (e.peakPower() / e.meanPower()) - 1.0);
        const double difference = std::fabs(1.0 - chosen / candidate);
        SCOPED_TRACE("candidate " + std::to_string(candidate) + ", difference " + std::to_string(difference));
        if (c.accepted)
        {
            EXPECT_EQ(e.chosenReleaseMs(), candidate);
            EXPECT_EQ(e.hysteresisWeight(), 1.0);
        }
        else
        {
            EXPECT_EQ(e.chosenReleaseMs(), chosen);
            EXPECT_EQ(e.hysteresisWeight(), 0.99);
        }
    }
}
