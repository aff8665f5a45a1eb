#include "engine/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/SimdLevels.h"

namespace
{
double relativeError(double a, double b)
{
    return b == 0.0 ? std::fabs(a) : std::fabs(a / b - 1.0);
}
} // namespace

TEST(VectorMath, AgreesWithTheScalarFunctionsOnOddLengths)
{
    std::vector<double> ratios, levels;
    for (int i = 0; i < 1001; ++i)
    {
        ratios.push_back(std::pow(10.0, -12.0 + 18.0 * i / 1000.0)); // 1e-12 .. 1e6
        levels.push_back(-8.0 + 16.0 * i / 1000.0);
    }
    for (const double exponent : {-1.0, -0.37, 0.5, 1.0})
    {
        std::vector<double> x = ratios;
        vectormath::power(x.data(), exponent, static_cast<int>(x.size()));
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_LT(relativeError(x[i], std::pow(ratios[i], exponent)), 1e-13) << ratios[i] << " ^ " << exponent;
    }
    std::vector<double> t = levels, e = levels;
    vectormath::tanh(t.data(), static_cast<int>(t.size()));
    vectormath::erf(e.data(), static_cast<int>(e.size()));
    for (std::size_t i = 0; i < levels.size(); ++i)
    {
        ASSERT_LT(relativeError(t[i], std::tanh(levels[i])), 1e-14) << levels[i];
        ASSERT_LT(relativeError(e[i], std::erf(levels[i])), 1e-14) << levels[i];
    }
}

TEST(VectorMath, ExactWhereTheEngineReliesOnIt)
{
    // A ratio of 1 (silence, equal envelopes) must give a gain of exactly 1.
    std::vector<double> ones(5, 1.0);
    vectormath::power(ones.data(), 0.73, 5);
    for (const double v : ones)
        EXPECT_EQ(v, 1.0);
    std::vector<double> zeros(3, 0.0);
    vectormath::tanh(zeros.data(), 3);
    for (const double v : zeros)
        EXPECT_EQ(v, 0.0);
}

// A meter must see every sample: the largest magnitude (and the smallest positive value)
// put at each position in turn, for every length up to several vector widths, on every
// instruction-set level this processor runs.
TEST(VectorMath, ReductionsSeeEverySampleAtEveryPositionAndLength)
{
    constexpr int kLongest = 4 * 4 + 7; // four-lane registers, twice unrolled, and a tail
    for (const fw::SimdLevel level : simd::availableLevels())
    {
        const simd::ScopedLevel scoped(level);
        for (int n = 1; n <= kLongest; ++n)
            for (int at = 0; at < n; ++at)
            {
                SCOPED_TRACE(testing::Message() << fw::simdLevelName(level) << ", length " << n << ", at " << at);
                // Values between 0.1 and 0.9 of both signs, the extremes only at `at`.
                std::vector<double> x(static_cast<std::size_t>(n));
                for (int i = 0; i < n; ++i)
                    x[static_cast<std::size_t>(i)] = (i % 3 == 1 ? -1.0 : 1.0) * (0.1 + 0.8 * ((i * 7) % 11) / 10.0);
                const double loudest = at % 2 == 0 ? 2.0 : -2.0; // its magnitude counts, whatever its sign
                x[static_cast<std::size_t>(at)] = loudest;
                EXPECT_EQ(vectormath::peak(x.data(), n, 0.0), 2.0);

                x[static_cast<std::size_t>(at)] = 0.01;
                double lowest = HUGE_VAL, highest = 0.0;
                vectormath::positiveRange(x.data(), n, lowest, highest);
                EXPECT_EQ(lowest, 0.01);
                x[static_cast<std::size_t>(at)] = 3.0;
                lowest = HUGE_VAL;
                highest = 0.0;
                vectormath::positiveRange(x.data(), n, lowest, highest);
                EXPECT_EQ(highest, 3.0);
            }
    }
}

// The selects and reductions answer as std::max and std::min do, NaNs and odd lengths
// included: the engine's meters and limits must not change with the vector code.
TEST(VectorMath, SelectsAndReductionsAnswerAsTheStandardFunctions)
{
    const double nan = std::nan("");
    // A NaN follows the largest value in the same lane of the running maxima.
    const std::vector<double> values = {0.5, 9.0, -3.0, 1e-13, 4.0, nan, 0.0, -0.0, 2.5, nan, -7.0, 1e-12, 3.9, 0.26};
    for (std::size_t n = 0; n <= values.size(); ++n)
    {
        const int count = static_cast<int>(n);
        std::vector<double> floored(values.begin(), values.begin() + count);
        std::vector<double> clamped = floored;
        vectormath::atLeast(floored.data(), count, 1e-12);
        vectormath::clamp(clamped.data(), count, 0.25, 3.98);
        double peak = 0.0, lowest = HUGE_VAL, highest = 0.0;
        for (std::size_t i = 0; i < n; ++i)
        {
            const double want = std::max(values[i], 1e-12);
            EXPECT_TRUE(floored[i] == want || (std::isnan(floored[i]) && std::isnan(want))) << i;
            EXPECT_EQ(clamped[i], std::max(0.25, std::min(3.98, values[i]))) << i;
            peak = std::max(peak, std::fabs(values[i]));
            if (values[i] > 0.0)
            {
                lowest = std::min(lowest, values[i]);
                highest = std::max(highest, values[i]);
            }
        }
        EXPECT_EQ(vectormath::peak(values.data(), count, 0.0), peak) << n;
        double gotLowest = HUGE_VAL, gotHighest = 0.0;
        vectormath::positiveRange(values.data(), count, gotLowest, gotHighest);
        EXPECT_EQ(gotLowest, lowest) << n;
        EXPECT_EQ(gotHighest, highest) << n;
    }
}

