#pragma once

#include <array>
#include <complex>

namespace fw
{

// One second-order section, normalised so that a0 = 1. A first-order section
// leaves b2 and a2 at 0.
struct BiquadSection
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// The coefficients of a cascade of up to kMaxSections sections; a design with
// no sections passes its input unchanged.
struct CascadeDesign
{
    static constexpr int kMaxSections = 8;

    std::array<BiquadSection, kMaxSections> sections{};
    int count = 0;

    // Complex response at a frequency normalised by the rate (Hz / rate).
    std::complex<double> response(double normalisedFreq) const noexcept;

    // True when every coefficient in use is finite.
    bool finite() const noexcept;
};

} // namespace fw
