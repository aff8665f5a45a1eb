#pragma once

#include "framework/dsp/smoothed/CascadeDesign.h"
#include "framework/dsp/smoothed/FilterDesign.h"

namespace fw
{

// The RBJ cookbook biquad for an RBJ design, one section. The frequency must lie
// inside (0, rate / 2); a design outside the RBJ family gives no sections.
CascadeDesign designRbj(FilterDesign design, const FilterParams& params, double sampleRate) noexcept;

// Q of the shelves for a slope, sqrt of 1 / ((A + 1/A)(1/S - 1) + 2). The term is
// floored at kShelfTermFloor, so a steep slope at a large gain tops out at
// Q = kShelfMaxQ instead of going negative under the root.
inline constexpr double kShelfMaxQ = 8.0;
inline constexpr double kShelfTermFloor = 1.0 / (kShelfMaxQ * kShelfMaxQ);

} // namespace fw
