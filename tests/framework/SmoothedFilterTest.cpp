// Gliding parameter changes, rejected values and the state of a smoothed filter.
#include "framework/dsp/smoothed/SmoothedFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "support/Signals.h"

namespace
{
using fw::FilterDesign;
using fw::FilterParam;
using fw::SmoothedFilter;

constexpr double kRate = 48000.0;
// A glide lasts this many frames, a tenth of a second at kRate; every frame index the glide test
// checks is derived from it.
constexpr int kTransition = 4800;

// A low shelf at 1 kHz run on DC, so its output is its DC gain, g dB, at every moment.
SmoothedFilter primedShelf(std::vector<double>& out)
{
    SmoothedFilter f;
    f.setup(FilterDesign::RbjLowShelf, kRate, kTransition);
    f.setParam(FilterParam::Frequency, 1000.0);
    // The 4800 frames of DC come out as 1.0, which the glide test checks; having processed audio
    // at all is what makes the next setParam glide instead of jump, as the first test shows by
    // contrast.
    out.assign(4800, 1.0);
    f.process(out.data(), static_cast<int>(out.size()));
    return f;
}

std::vector<double> run(SmoothedFilter& f, std::size_t n, int block, double value = 1.0)
{
    std::vector<double> x(n, value);
    // Processes x in place block by block, with the last call taking the remainder: n = 1000 with
    // block 64 gives fifteen calls of 64 and one of 40.
    for (std::size_t i = 0; i < n; i += static_cast<std::size_t>(block))
        f.process(x.data() + i, static_cast<int>(std::min<std::size_t>(block, n - i)));
    return x;
}
} // namespace

TEST(SmoothedFilter, AFilterThatHasNotRunTakesAChangeAtOnce)
{
    SmoothedFilter f;
    f.setup(FilterDesign::RbjLowShelf, kRate, kTransition);
    f.setParam(FilterParam::Frequency, 1000.0);
    f.setParam(FilterParam::Gain, -20.0);
    // No process call has happened yet, so the gain change is applied without a glide and the
    // settled output is already -20 dB.
    EXPECT_FALSE(f.gliding());
    const std::vector<double> y = run(f, 1000, 64);
    EXPECT_NEAR(signals::db(y.back()), -20.0, 0.01);
}

TEST(SmoothedFilter, AChangeGlidesLinearlyOverTheTransition)
{
    std::vector<double> y;
    SmoothedFilter f = primedShelf(y);
    EXPECT_NEAR(y.back(), 1.0, 1e-9);
    f.setParam(FilterParam::Gain, -20.0);
    EXPECT_TRUE(f.gliding());
    // param reports the target at once, while the audio is still at the old gain.
    EXPECT_EQ(f.param(FilterParam::Gain), -20.0);
    y = run(f, 2 * kTransition, 100);
    // The glide is linear in dB: quarter q ends at frame q*1200-1 and should read -5q dB within
    // 0.15, e.g. y[2399] near -10 dB.
    for (const int quarter : {1, 2, 3, 4})
        EXPECT_NEAR(signals::db(y[quarter * kTransition / 4 - 1]), -5.0 * quarter, 0.15) << quarter;
    // The second half of the 9600 frames runs after the glide, so it has ended and the output has
    // settled at -20 dB.
    EXPECT_FALSE(f.gliding());
    EXPECT_NEAR(signals::db(y.back()), -20.0, 1e-6);
}

TEST(SmoothedFilter, AGlideDoesNotDependOnTheBlockSize)
{
    std::vector<std::vector<double>> outputs;
    // Block 1 means one call per sample, and 10000 exceeds the 9600-frame signal, so one call
    // takes it all; EXPECT_EQ on the vectors demands bit-identical output.
    for (const int block : {1, 13, 480, 10000})
    {
        std::vector<double> y;
        SmoothedFilter f = primedShelf(y);
        f.setParam(FilterParam::Gain, 12.0);
        f.setParam(FilterParam::Frequency, 300.0);
        std::vector<double> x = signals::sine(440.0, kRate, 2 * kTransition);
        for (std::size_t i = 0; i < x.size(); i += block)
            f.process(x.data() + i, static_cast<int>(std::min<std::size_t>(block, x.size() - i)));
        outputs.push_back(x);
    }
    for (std::size_t k = 1; k < outputs.size(); ++k)
        EXPECT_EQ(outputs[k], outputs[0]) << k;
}

TEST(SmoothedFilter, TheOrderChangesAtOnce)
{
    SmoothedFilter f;
    f.setup(FilterDesign::ButterworthLowPass, kRate, kTransition);
    f.setParam(FilterParam::Frequency, 1000.0);
    f.setParam(FilterParam::Order, 1);
    std::vector<double> x = signals::sine(8000.0, kRate, 4000);
    f.process(x.data(), 2000);
    // A first-order Butterworth low-pass made by the bilinear transform has magnitude 1/sqrt(1 +
    // ratio^2), with ratio the prewarped frequency over the prewarped cutoff.
    const double ratio = std::tan(std::numbers::pi * 8000.0 / kRate) / std::tan(std::numbers::pi * 1000.0 / kRate);
    EXPECT_NEAR(signals::amplitudeAt(x, 8000.0, kRate, 1000, 2000), 1.0 / std::hypot(1.0, ratio), 1e-3);
    // The fractional order is stored as the whole number 8.
    f.setParam(FilterParam::Order, 8.4);
    EXPECT_EQ(f.param(FilterParam::Order), 8.0);
    f.process(x.data() + 2000, 2000);
    // This window ends 2000 frames after the change, well inside the 4800-frame transition, so a
    // stopband below -100 dB shows the eighth order took effect without a glide.
    EXPECT_LT(signals::db(signals::amplitudeAt(x, 8000.0, kRate, 3000, 4000)), -100.0);
}

TEST(SmoothedFilter, RefusesValuesItCannotDesign)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        FilterDesign design;
        FilterParam param;
        double value;
    } cases[] = {
        {FilterDesign::RbjLowPass, FilterParam::Q, nan},
        {FilterDesign::RbjLowPass, FilterParam::Q, 0.0},
        {FilterDesign::RbjLowPass, FilterParam::Frequency, 0.0},
        {FilterDesign::RbjLowPass, FilterParam::Frequency, -100.0},
        {FilterDesign::RbjLowPass, FilterParam::Frequency, kRate / 2.0},
        {FilterDesign::RbjLowPass, FilterParam::Gain, 6.0}, // a low-pass has no gain
        {FilterDesign::RbjBandShelf, FilterParam::Gain, nan},
        {FilterDesign::RbjBandShelf, FilterParam::Gain, inf},
        {FilterDesign::RbjBandShelf, FilterParam::Bandwidth, -1.0},
        {FilterDesign::RbjHighShelf, FilterParam::Slope, 0.0},
        {FilterDesign::ButterworthBandShelf, FilterParam::BandwidthHz, 0.0},
        {FilterDesign::ButterworthLowShelf, FilterParam::Order, nan},
    };
    for (const auto& c : cases)
    {
        SmoothedFilter f;
        f.setup(c.design, kRate, 0);
        f.setParam(FilterParam::Gain, 3.0);
        // A low-pass refuses the gain of 3 dB set just above, so its gain still reads 0.
        const double before = c.design == FilterDesign::RbjLowPass ? 0.0 : 3.0;
        const double was = f.param(c.param);
        // The response is compared exactly, so a refused value must leave the coefficients
        // untouched, not merely the stored parameter.
        const auto response = f.response(0.02);
        f.setParam(c.param, c.value);
        EXPECT_EQ(f.param(c.param), was) << static_cast<int>(c.design) << " " << static_cast<int>(c.param);
        EXPECT_EQ(f.response(0.02), response) << static_cast<int>(c.design) << " " << static_cast<int>(c.param);
        EXPECT_EQ(f.param(FilterParam::Gain), before);
    }
}

TEST(SmoothedFilter, DecayingHistoryNeverTurnsSubnormal)
{
    // Without a flush-to-zero mode, a decaying section reaches subnormal numbers
    // within a second of silence.
    for (const auto design : {FilterDesign::RbjLowPass, FilterDesign::RbjHighShelf, FilterDesign::ButterworthBandPass})
    {
        SmoothedFilter f;
        f.setup(design, kRate, kTransition);
        f.setParam(FilterParam::Order, 8);
        f.setParam(FilterParam::Gain, 6.0);
        // Five seconds of audio: 480 frames of sine, then silence that lets every section's
        // history decay, processed in blocks of 256.
        std::vector<double> x(5 * static_cast<std::size_t>(kRate), 0.0);
        for (std::size_t i = 0; i < 480; ++i)
            x[i] = std::sin(0.1 * static_cast<double>(i));
        for (std::size_t i = 0; i < x.size(); i += 256)
            f.process(x.data() + i, static_cast<int>(std::min<std::size_t>(256, x.size() - i)));
        EXPECT_TRUE(signals::allNormalOrZero(x.data(), x.size())) << static_cast<int>(design);
        EXPECT_EQ(x.back(), 0.0);
    }
}

TEST(SmoothedFilter, ResetClearsTheHistoryAndKeepsTheSettings)
{
    SmoothedFilter f;
    f.setup(FilterDesign::RbjBandShelf, kRate, kTransition);
    f.setParam(FilterParam::Gain, 12.0);
    std::vector<double> burst = signals::sine(1000.0, kRate, 1000);
    f.process(burst.data(), 1000);
    // The gain changes after audio has run and reset follows; reset must end the glide yet keep
    // -12 as the setting.
    f.setParam(FilterParam::Gain, -12.0);
    f.reset();
    EXPECT_FALSE(f.gliding());
    EXPECT_EQ(f.param(FilterParam::Gain), -12.0);
    std::vector<double> silence(100, 0.0);
    // Zeros in give exact zeros out only if the burst's history was cleared.
    f.process(silence.data(), 100);
    for (const double v : silence)
        EXPECT_EQ(v, 0.0);
}
