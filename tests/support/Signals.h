#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

// Small signal helpers shared by the DSP tests.
namespace signals
{

inline std::vector<double> sine(double freq, double rate, std::size_t n, double amplitude = 1.0)
{
    std::vector<double> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = amplitude * std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(i) / rate);
    return s;
}

// Amplitude of the component at freq in x[begin, end), by correlation with a
// Blackman-Harris-windowed sine and cosine, so strong tones nearby do not leak in.
inline double amplitudeAt(const std::vector<double>& x, double freq, double rate, std::size_t begin,
                          std::size_t end)
{
    const double n = static_cast<double>(end - begin);
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (std::size_t i = begin; i < end; ++i)
    {
        const double p = 2.0 * std::numbers::pi * static_cast<double>(i - begin) / n;
        const double window = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
        const double w = 2.0 * std::numbers::pi * freq * static_cast<double>(i) / rate;
        re += window * x[i] * std::cos(w);
        im += window * x[i] * std::sin(w);
        windowSum += window;
    }
    return 2.0 * std::hypot(re, im) / windowSum;
}

// Uniform white noise in [-amplitude, amplitude), the same for the same seed.
inline std::vector<double> noise(std::size_t n, unsigned seed, double amplitude = 0.5)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(-amplitude, amplitude);
    std::vector<double> x(n);
    for (auto& v : x)
        v = uniform(generator);
    return x;
}

inline double db(double amplitude) { return 20.0 * std::log10(amplitude); }

// True when every sample is finite and none is subnormal.
inline bool allNormalOrZero(const double* x, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(x[i]) || std::fpclassify(x[i]) == FP_SUBNORMAL)
            return false;
    return true;
}

} // namespace signals
