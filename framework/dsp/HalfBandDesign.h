#pragma once

#include <vector>

namespace fw
{

// Coefficients of a half-band low-pass built from two parallel branches of
// first-order all-pass sections in z^-2 (the elliptic polyphase design):
//   H(z) = 0.5 * (A0(z^2) + z^-1 A1(z^2)),
// with A0 taking the coefficients at even positions and A1 those at odd ones.
// transition: normalised transition half-width; the pass band ends at
// 0.25 - transition and the stop band starts at 0.25 + transition (of the rate).
// Returns the coefficients in ascending order.
std::vector<double> designHalfBand(int coefficientCount, double transition);

} // namespace fw
