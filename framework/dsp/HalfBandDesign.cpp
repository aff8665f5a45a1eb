/*
 * Computes the all-pass coefficients of an elliptic half-band filter: from the transition width it
 * derives the modulus k and its nome q, then for each index sums two truncated series in q at
 * angles of i·π/order, maps the result to a coefficient, and sorts the list ascending.
 */
#include "framework/dsp/HalfBandDesign.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fw
{

std::vector<double> designHalfBand(int coefficientCount, double transition)
{
    constexpr double pi = std::numbers::pi;
    constexpr int kSeriesTerms = 20;

    // Selectivity of the elliptic prototype and the nome q of its modulus.
    const double t = std::tan((1.0 - 4.0 * transition) * pi / 4.0);
    // Transition 0.05 gives t = tan(0.2π) ≈ 0.7265 and k ≈ 0.528.
    const double k = t * t;
    const double kPrime = std::sqrt(1.0 - k * k);
    const double e = 0.5 * (1.0 - std::sqrt(kPrime)) / (1.0 + std::sqrt(kPrime));
    const double e4 = e * e * e * e;
    // Series for q in e: e + 2e^5 + 15e^9 + 150e^13.
    const double q = e * (1.0 + e4 * (2.0 + e4 * (15.0 + 150.0 * e4)));

    // 8 coefficients give order 17.
    const int order = 2 * coefficientCount + 1;
    std::vector<double> coefficients;
    coefficients.reserve(static_cast<std::size_t>(coefficientCount));
    for (int i = 1; i <= coefficientCount; ++i)
    {
        double numerator = 0.0;
        double denominator = 0.0;
        for (int m = 0; m < kSeriesTerms; ++m)
        {
            const double sign = (m % 2 == 0) ? 1.0 : -1.0;
            numerator += sign * std::pow(q, m * (m + 1.0)) * std::sin((2 * m + 1) * pi * i / order);
            if (m > 0)
                denominator += sign * std::pow(q, static_cast<double>(m) * m) * std::cos(2.0 * m * pi * i / order);
        }
        const double w = 2.0 * std::pow(q, 0.25) * numerator / (1.0 + 2.0 * denominator);
        const double ww = w * w;
        const double x = std::sqrt((1.0 - ww * k) * (1.0 - ww / k)) / (1.0 + ww);
        coefficients.push_back((1.0 - x) / (1.0 + x));
    }
    // Ascending order lets HalfBandStage give even positions to branch 0 and odd ones to branch 1.
    std::sort(coefficients.begin(), coefficients.end());
    return coefficients;
}

} // namespace fw
