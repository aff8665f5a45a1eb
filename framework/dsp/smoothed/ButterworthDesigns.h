#pragma once

#include "framework/dsp/smoothed/CascadeDesign.h"
#include "framework/dsp/smoothed/FilterDesign.h"

namespace fw
{

inline constexpr int kButterworthMaxOrder = 8;

// The edges of the band designs (centre -/+ half the bandwidth in Hz) are held
// inside (0, kBandEdgeLimit x rate), so a wide band near the top stays designable.
inline constexpr double kBandEdgeLimit = 0.49;

// A Butterworth design of order 1 to 8 as second-order sections (one first-order
// section for odd low and high designs): the analog prototype's poles, moved to the
// cut-off, shelf or band, then through the bilinear transform with the frequencies
// prewarped. Shelves have half their dB gain at the corner (band edges for the band
// shelf); the band-pass is 0 dB at its centre. The frequency must lie inside
// (0, rate / 2). A design that cannot be made gives no sections.
CascadeDesign designButterworth(FilterDesign design, const FilterParams& params, double sampleRate) noexcept;

} // namespace fw
