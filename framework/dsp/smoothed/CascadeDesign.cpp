/*
 * Evaluates a cascade's complex response and checks that its coefficients are finite.
 */
#include "framework/dsp/smoothed/CascadeDesign.h"

#include <cmath>
#include <numbers>

namespace fw
{

std::complex<double> CascadeDesign::response(double normalisedFreq) const noexcept
{
    // z^-1 on the unit circle; a frequency of 0.25 gives -i.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * normalisedFreq);
    const std::complex<double> z2 = z1 * z1;
    // With no sections the loop is skipped and the response is 1.
    std::complex<double> h = 1.0;
    for (int s = 0; s < count; ++s)
    {
        const BiquadSection& c = sections[s];
        h *= (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
    }
    return h;
}

bool CascadeDesign::finite() const noexcept
{
    // Only the sections below count are checked; the unused slots are ignored.
    for (int s = 0; s < count; ++s)
    {
        const BiquadSection& c = sections[s];
        if (!std::isfinite(c.b0) || !std::isfinite(c.b1) || !std::isfinite(c.b2) || !std::isfinite(c.a1) ||
            !std::isfinite(c.a2))
            return false;
    }
    return true;
}

} // namespace fw
