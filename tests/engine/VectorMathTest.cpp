#include "engine/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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
