// The smoothed designs' responses against the cookbook's properties and the
// Butterworth analytic magnitudes, and their processing against their responses.
#include "framework/dsp/smoothed/SmoothedFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "support/Signals.h"

namespace
{
using fw::FilterDesign;
using fw::FilterParam;
using fw::SmoothedFilter;

constexpr double kRate = 48000.0;

// Sets the filter up for design d at the given rate, then applies the parameters in list order.
SmoothedFilter make(FilterDesign d, std::initializer_list<std::pair<FilterParam, double>> params,
                    double rate = kRate)
{
    SmoothedFilter f;
    f.setup(d, rate, 0);
    for (const auto& [p, v] : params)
        f.setParam(p, v);
    return f;
}

// response takes the frequency as a fraction of the sample rate. For example, 1000 Hz at 48 kHz
// passes 1000/48000 ≈ 0.0208.
double magnitude(const SmoothedFilter& f, double hz, double rate = kRate) { return std::abs(f.response(hz / rate)); }
double magnitudeDb(const SmoothedFilter& f, double hz, double rate = kRate) { return signals::db(magnitude(f, hz, rate)); }

// The -3 dB points either side of a peak (band-pass) or a notch (band-stop), by bisection.
std::pair<double, double> halfPowerEdges(const SmoothedFilter& f, double centre, bool notch)
{
    // Above half power counts as inside for a peak and below it for a notch. Comparing with notch
    // lets one bisection serve both shapes.
    const auto inside = [&](double hz) { return (magnitude(f, hz) * magnitude(f, hz) > 0.5) != notch; };
    auto bisect = [&](double a, double b) { // inside at a, outside at b
        for (int i = 0; i < 100; ++i)
        {
            // Uses the geometric midpoint, so the search halves the interval on a log-frequency
            // axis. From 1000 Hz and 1 Hz the first probe is about 31.6 Hz. A hundred halvings
            // shrink the interval below double precision.
            const double m = std::sqrt(a * b);
            (inside(m) ? a : b) = m;
        }
        return std::sqrt(a * b);
    };
    // Searches for the lower edge between the centre and 1 Hz, and for the upper edge between the
    // centre and just under Nyquist. Each search finds one crossing of the half-power level in its
    // range.
    return {bisect(centre, 1.0), bisect(centre, kRate / 2.0 - 1.0)};
}

// Bilinear prewarping, tan(pi f / fs). For example, 12 kHz at 48 kHz maps to tan(pi/4) = 1, and
// the value grows without bound toward Nyquist.
double warped(double hz, double rate) { return std::tan(std::numbers::pi * hz / rate); }
} // namespace

TEST(RbjDesigns, PassAndStopBandsFollowTheCookbook)
{
    const double q = 2.0;
    const auto lp = make(FilterDesign::RbjLowPass, {{FilterParam::Frequency, 1000.0}, {FilterParam::Q, q}});
    const auto hp = make(FilterDesign::RbjHighPass, {{FilterParam::Frequency, 1000.0}, {FilterParam::Q, q}});
    EXPECT_NEAR(magnitude(lp, 1e-3), 1.0, 1e-9);
    EXPECT_NEAR(magnitude(lp, 1000.0), q, 1e-9); // |H(f0)| = Q
    // The low-pass is checked for a zero at Nyquist, and the high-pass for a zero at DC, both to
    // 1e-9.
    EXPECT_NEAR(magnitude(lp, kRate / 2.0), 0.0, 1e-9);
    EXPECT_NEAR(magnitude(hp, kRate / 2.0), 1.0, 1e-9);
    EXPECT_NEAR(magnitude(hp, 1000.0), q, 1e-9);
    EXPECT_NEAR(magnitude(hp, 0.0), 0.0, 1e-9);

    const auto ap = make(FilterDesign::RbjAllPass, {{FilterParam::Frequency, 1000.0}, {FilterParam::Q, q}});
    for (const double hz : {20.0, 300.0, 1000.0, 5000.0, 20000.0})
        EXPECT_NEAR(magnitude(ap, hz), 1.0, 1e-9) << hz;
    // The second-order all-pass is checked for a half-turn of phase at its centre. abs accepts
    // either sign that arg may return for it.
    EXPECT_NEAR(std::abs(std::arg(ap.response(1000.0 / kRate))), std::numbers::pi, 1e-9);
}

TEST(RbjDesigns, BandwidthInOctavesSpansTheHalfPowerPoints)
{
    for (const double octaves : {0.5, 1.0, 2.0})
    {
        const auto bp = make(FilterDesign::RbjBandPass2, {{FilterParam::Frequency, 1000.0}, {FilterParam::Bandwidth, octaves}});
        const auto notch = make(FilterDesign::RbjBandStop, {{FilterParam::Frequency, 1000.0}, {FilterParam::Bandwidth, octaves}});
        EXPECT_NEAR(magnitude(bp, 1000.0), 1.0, 1e-9);
        EXPECT_NEAR(magnitude(notch, 1000.0), 0.0, 1e-9);
        for (const auto& [f, isNotch] : {std::pair{&bp, false}, std::pair{&notch, true}})
        {
            const auto [low, high] = halfPowerEdges(*f, 1000.0, isNotch);
            // The octave span of the two half-power points must match the requested bandwidth to
            // within 1% of it.
            EXPECT_NEAR(std::log2(high / low), octaves, 0.01 * octaves) << octaves;
        }
    }
}

TEST(RbjDesigns, ShelvesAndBellReachTheirGainWithHalfOfItAtTheCorner)
{
    for (const double gain : {-12.0, 6.0, 15.0})
    {
        const auto low = make(FilterDesign::RbjLowShelf, {{FilterParam::Frequency, 1000.0}, {FilterParam::Gain, gain}});
        const auto high = make(FilterDesign::RbjHighShelf, {{FilterParam::Frequency, 1000.0}, {FilterParam::Gain, gain}});
        const auto bell = make(FilterDesign::RbjBandShelf, {{FilterParam::Frequency, 1000.0}, {FilterParam::Gain, gain},
                                                            {FilterParam::Bandwidth, 1.0}});
        EXPECT_NEAR(magnitudeDb(low, 0.0), gain, 1e-9);
        EXPECT_NEAR(magnitudeDb(low, kRate / 2.0), 0.0, 1e-9);
        // Half of the gain in dB at the corner. For example, a 6 dB shelf reads 3 dB at 1000 Hz.
        EXPECT_NEAR(magnitudeDb(low, 1000.0), gain / 2.0, 1e-9);
        EXPECT_NEAR(magnitudeDb(high, 0.0), 0.0, 1e-9);
        EXPECT_NEAR(magnitudeDb(high, kRate / 2.0), gain, 1e-9);
        EXPECT_NEAR(magnitudeDb(high, 1000.0), gain / 2.0, 1e-9);
        EXPECT_NEAR(magnitudeDb(bell, 1000.0), gain, 1e-9);
        EXPECT_NEAR(magnitudeDb(bell, 0.0), 0.0, 1e-9);
        // The bell's bandwidth lies between its half-gain (in dB) points.
        EXPECT_NEAR(magnitudeDb(bell, 1000.0 / std::sqrt(2.0)), gain / 2.0, 0.05 * std::fabs(gain));
        EXPECT_NEAR(magnitudeDb(bell, 1000.0 * std::sqrt(2.0)), gain / 2.0, 0.05 * std::fabs(gain));
    }
}

TEST(RbjDesigns, SteepShelfSlopesTopOutAtQ8InsteadOfFailing)
{
    // At +/-12 dB, slopes past about 5.03 drive the cookbook's term under the root
    // below zero. Floored, they give the shelf whose term is 1/64, i.e. Q = 8.
    for (const double gain : {-12.0, 12.0, 18.0})
    {
        // The cookbook amplitude A = 10^(gain/40). For +/-12 dB this gives A ≈ 1.995 or its
        // reciprocal, and the same A + 1/A ≈ 2.496 for both signs.
        const double a = std::pow(10.0, gain / 40.0);
        // Solves (A + 1/A)(1/S - 1) + 2 = 1/64 for S. At 12 dB this gives 1/(1 - 1.984/2.496) ≈
        // 4.88, just under the 5.03 at which the term reaches zero.
        const double limitSlope = 1.0 / (1.0 + (1.0 / 64.0 - 2.0) / (a + 1.0 / a));
        for (const auto design : {FilterDesign::RbjLowShelf, FilterDesign::RbjHighShelf})
        {
            const auto atLimit = make(design, {{FilterParam::Frequency, 1000.0}, {FilterParam::Gain, gain},
                                               {FilterParam::Slope, limitSlope}});
            for (const double slope : {limitSlope * 1.5, 10.0, 100.0})
            {
                const auto steep = make(design, {{FilterParam::Frequency, 1000.0}, {FilterParam::Gain, gain},
                                                 {FilterParam::Slope, slope}});
                // param reports the slope as requested, even though the response matches that of
                // the limit slope.
                EXPECT_EQ(steep.param(FilterParam::Slope), slope);
                for (const double hz : {100.0, 1000.0, 1100.0, 10000.0})
                    EXPECT_NEAR(magnitude(steep, hz), magnitude(atLimit, hz), 1e-12) << gain << " " << slope;
            }
            // Below the limit the slope still shapes the shelf.
            const auto gentle = make(design, {{FilterParam::Frequency, 1000.0}, {FilterParam::Gain, gain},
                                              {FilterParam::Slope, limitSlope * 0.9}});
            // A difference above 1e-3 at 1100 Hz shows that a slope 10% under the limit still
            // shapes the shelf.
            EXPECT_GT(std::fabs(magnitude(gentle, 1100.0) - magnitude(atLimit, 1100.0)), 1e-3);
        }
    }
}

// |H|^2 of the Butterworth designs in the prewarped frequency x (relative to the
// cut-off or band): 1 / (1 + x^2N) for the passes; for the shelves, with g the
// linear gain, g (g + x^2N) / (1 + g x^2N): g at x = 0, 1 far off, sqrt(g) at x = 1.
double butterworthPower(double x, int order) { return 1.0 / (1.0 + std::pow(x, 2 * order)); }
// The linear gain uses dB/20, so 9 dB gives g ≈ 2.818. Note that g is the power at x = 0, so the
// magnitude there is sqrt(g) in amplitude.
double shelfPower(double x, int order, double gainDb)
{
    const double g = std::pow(10.0, gainDb / 20.0);
    const double x2n = std::pow(x, 2 * order);
    return g * (g + x2n) / (1.0 + g * x2n);
}

TEST(ButterworthDesigns, MatchTheAnalyticMagnitudeAtEveryOrder)
{
    const double fc = 2000.0, centre = 3000.0, width = 2000.0, gain = 9.0;
    // tan(pi · 2000/48000) ≈ 0.1317. Every analytic magnitude below is computed in these prewarped
    // units.
    const double wc = warped(fc, kRate);
    // The band edges are 3000 +/- 1000 Hz, i.e. 2000 and 4000 Hz, warped separately.
    const double wl = warped(centre - width / 2.0, kRate), wh = warped(centre + width / 2.0, kRate);
    for (int order = 1; order <= 8; ++order)
    {
        const auto with = [&](FilterDesign d) {
            const bool band = d == FilterDesign::ButterworthBandPass || d == FilterDesign::ButterworthBandShelf;
            // All four parameters go to every design: the band designs read the width, and the
            // shelves read the gain.
            return make(d, {{FilterParam::Order, order}, {FilterParam::Frequency, band ? centre : fc},
                            {FilterParam::BandwidthHz, width}, {FilterParam::Gain, gain}});
        };
        const auto lp = with(FilterDesign::ButterworthLowPass);
        const auto hp = with(FilterDesign::ButterworthHighPass);
        const auto ls = with(FilterDesign::ButterworthLowShelf);
        const auto hs = with(FilterDesign::ButterworthHighShelf);
        const auto bp = with(FilterDesign::ButterworthBandPass);
        const auto bs = with(FilterDesign::ButterworthBandShelf);
        for (const double hz : {20.0, 500.0, 1500.0, 2000.0, 2500.0, 3000.0, 4500.0, 8000.0, 20000.0})
        {
            const double w = warped(hz, kRate);
            // Low-pass-to-band-pass mapping in prewarped units. It is 0 at the geometric centre
            // sqrt(wl·wh) and 1 at either edge, so the band designs reuse the low-pass and shelf
            // formulas.
            const double band = std::fabs((w * w - wl * wh) / (w * (wh - wl)));
            const auto expect = [&](const SmoothedFilter& f, double power, const char* what) {
                EXPECT_NEAR(magnitude(f, hz), std::sqrt(power), 1e-9) << what << " order " << order << " at " << hz;
            };
            expect(lp, butterworthPower(w / wc, order), "low-pass");
            // The high-pass and high shelf invert the ratio to wc/w, which turns the low-pass
            // formulas into their mirror images.
            expect(hp, butterworthPower(wc / w, order), "high-pass");
            expect(ls, shelfPower(w / wc, order, gain), "low shelf");
            expect(hs, shelfPower(wc / w, order, gain), "high shelf");
            expect(bp, butterworthPower(band, order), "band-pass");
            expect(bs, shelfPower(band, order, gain), "band shelf");
        }
    }
}

TEST(ButterworthDesigns, BandEdgesPastNyquistAreHeldInside)
{
    // Centre 15 kHz and width 15 kHz at 44.1 kHz put the upper edge at 22.5 kHz.
    for (const auto design : {FilterDesign::ButterworthBandPass, FilterDesign::ButterworthBandShelf})
    {
        // Centre 15 kHz and width 15 kHz put the upper edge at 22.5 kHz, above the 22.05 kHz
        // Nyquist of a 44.1 kHz rate.
        const auto f = make(design, {{FilterParam::Order, 4}, {FilterParam::Frequency, 15000.0},
                                     {FilterParam::BandwidthHz, 15000.0}, {FilterParam::Gain, 6.0}},
                            44100.0);
        // The requested width is kept as set. Only the designed response is held inside Nyquist.
        EXPECT_EQ(f.param(FilterParam::BandwidthHz), 15000.0);
        // At the centre the band-pass should read 0 dB and the band shelf its full 6 dB, both
        // within 0.1 dB.
        const double expected = design == FilterDesign::ButterworthBandPass ? 0.0 : 6.0;
        EXPECT_NEAR(magnitudeDb(f, 15000.0, 44100.0), expected, 0.1);
        for (const double hz : {20.0, 1000.0, 7500.0, 21000.0})
            EXPECT_TRUE(std::isfinite(magnitude(f, hz, 44100.0))) << hz;
    }
}

TEST(SmoothedFilter, ProcessingMatchesTheResponse)
{
    const struct
    {
        FilterDesign design;
        int order;
    } cases[] = {
        {FilterDesign::RbjLowPass, 0},          {FilterDesign::RbjHighPass, 0},         {FilterDesign::RbjBandPass2, 0},
        {FilterDesign::RbjBandStop, 0},         {FilterDesign::RbjAllPass, 0},          {FilterDesign::RbjLowShelf, 0},
        {FilterDesign::RbjHighShelf, 0},        {FilterDesign::RbjBandShelf, 0},        {FilterDesign::ButterworthLowPass, 5},
        {FilterDesign::ButterworthHighPass, 8}, {FilterDesign::ButterworthBandPass, 3}, {FilterDesign::ButterworthLowShelf, 4},
        {FilterDesign::ButterworthHighShelf, 7}, {FilterDesign::ButterworthBandShelf, 6},
    };
    // 16384 samples. Measuring from n/2 onward leaves the first 8192 samples for the start-up
    // transient to decay.
    const std::size_t n = 16384;
    for (const auto& c : cases)
        for (const double hz : {700.0, 1900.0, 4000.0})
        {
            // Every case gets every parameter. The RBJ cases carry order 0, and the Butterworth
            // cases the orders listed above.
            auto f = make(c.design, {{FilterParam::Order, c.order}, {FilterParam::Frequency, 2000.0},
                                     {FilterParam::Q, 1.5}, {FilterParam::Bandwidth, 1.5},
                                     {FilterParam::BandwidthHz, 1500.0}, {FilterParam::Gain, -8.0}});
            std::vector<double> x = signals::sine(hz, kRate, n);
            f.process(x.data(), static_cast<int>(n));
            const double measured = signals::amplitudeAt(x, hz, kRate, n / 2, n);
            // The measured amplitude must match |H| at the test frequency to within 1e-3 in linear
            // terms.
            EXPECT_NEAR(measured, magnitude(f, hz), 1e-3) << static_cast<int>(c.design) << " at " << hz;
        }
}
