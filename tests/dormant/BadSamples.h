#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

// The input samples no processor may keep: a NaN, the infinities, a burst of huge finite
// samples and a few just beyond the guard's bound of 2^100. Each is put into a plain
// signal as a square burst (the value with the sign of a fast sine), and the processor's
// output is compared with that of the same signal with the burst as 0.
struct BadSamples
{
    const char* what;
    double value;
    std::size_t length;

    // x with the burst from at on.
    std::vector<double> into(std::vector<double> x, std::size_t at) const
    {
        for (std::size_t i = at; i < at + length && i < x.size(); ++i)
            x[i] = std::copysign(value, std::sin(0.3 * static_cast<double>(i) + 0.1));
        return x;
    }

    // x with the burst's samples as 0.
    std::vector<double> zeroedIn(std::vector<double> x, std::size_t at) const
    {
        for (std::size_t i = at; i < at + length && i < x.size(); ++i)
            x[i] = 0.0;
        return x;
    }
};

inline const BadSamples kBadSamples[] = {
    {"NaN", std::numeric_limits<double>::quiet_NaN(), 1},
    {"+inf", std::numeric_limits<double>::infinity(), 1},
    {"-inf", -std::numeric_limits<double>::infinity(), 1},
    {"1e308 burst", 1e308, 100},
    {"just beyond 2^100", 0x1.0000000000001p100, 3},
};
