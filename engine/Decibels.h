#pragma once

#include <cmath>

// 20 / ln 10 and ln 10 / 20: dB from the natural logarithm and back.
inline constexpr double kDbPerNeper = 8.685889638065037;
inline constexpr double kNepersPerDb = 0.1151292546497;

// 20 log10 |x|; minus infinity for 0.
inline double AmpToDB(double x) noexcept
{
    return std::log(std::fabs(x)) * kDbPerNeper;
}

// 10^(dB / 20).
inline double DBToAmp(double dB) noexcept
{
    return std::exp(dB * kNepersPerDb);
}
