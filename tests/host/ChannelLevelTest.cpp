/*
 * Checks ChannelLevel's peak, RMS, crest factor and sample counts against a direct loop over the
 * same data, fed in chunks from one sample up to the whole buffer. Non-finite samples are counted
 * on their own and left out of peak, RMS and the beyond-full-scale count. A channel with no finite
 * energy reads zero for peak, RMS and crest.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "host/ChannelLevel.h"

// Levels gathered in chunks of every size, so every lane and the tail loop see every kind
// of sample, against one plain pass over the finite samples.
TEST(ChannelLevel, PeakRmsCrestAndCountsMatchAPlainComputation)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> value(-1.4, 1.4);
    std::vector<double> x(5000);
    for (double& v : x)
        v = value(random);
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN(), kInf = std::numeric_limits<double>::infinity();
    // Eight positions, NaN where at % 3 is 0, +inf where 1, -inf where 2: 777 gives NaN and 4999
    // gives +inf.
    for (const std::size_t at : {0u, 1u, 2u, 3u, 4u, 777u, 4998u, 4999u})
        x[at] = at % 3 == 0 ? kNaN : at % 3 == 1 ? kInf : -kInf;
    x[2500] = -1.39999; // the peak, negative

    double peak = 0.0, sum = 0.0;
    std::size_t finite = 0, beyond = 0;
    for (const double v : x)
        if (std::isfinite(v))
        {
            peak = std::max(peak, std::abs(v));
            sum += v * v;
            ++finite;
            beyond += std::abs(v) > 1.0 ? 1 : 0;
        }
    // The reference RMS divides by the finite count only, as the class must.
    const double rms = std::sqrt(sum / static_cast<double>(finite));

    for (const int chunk : {1, 3, 4, 7, 64, 5000})
    {
        SCOPED_TRACE(chunk);
        ChannelLevel level;
        for (std::size_t at = 0; at < x.size(); at += static_cast<std::size_t>(chunk))
            level.add(x.data() + at, static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(chunk), x.size() - at)));
        EXPECT_EQ(level.samples(), x.size());
        EXPECT_EQ(level.nonFinite(), 8u);
        EXPECT_EQ(level.beyondFullScale(), beyond);
        EXPECT_EQ(level.peak(), 1.39999);
        EXPECT_NEAR(level.rms(), rms, 1e-12);
        EXPECT_NEAR(level.crestFactorDb(), 20.0 * std::log10(peak / rms), 1e-9);
    }
}

TEST(ChannelLevel, SilenceAndNothingButNonFiniteSamplesReadZero)
{
    const std::vector<double> silence(10, 0.0), bad(10, std::numeric_limits<double>::quiet_NaN());
    for (const auto* x : {&silence, &bad})
    {
        ChannelLevel level;
        level.add(x->data(), 10);
        EXPECT_EQ(level.peak(), 0.0);
        EXPECT_EQ(level.rms(), 0.0);
        // With no finite energy, crest reads 0 dB rather than the result of dividing by a zero
        // RMS.
        EXPECT_EQ(level.crestFactorDb(), 0.0);
    }
}
