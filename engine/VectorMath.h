#pragma once

// Element-wise transcendental functions over blocks, in place. On x86-64 with
// glibc they use the vector math library (two lanes, baseline SSE2 ABI); every
// element goes through the same vector routine wherever it sits in the block, so
// results do not depend on how a signal is cut into blocks. They agree with the
// scalar std:: functions to within a few units in the last place.
namespace vectormath
{

// x[i] = x[i] ^ exponent for x[i] > 0, computed as exp(exponent x ln x[i]).
void power(double* x, double exponent, int n) noexcept;
void tanh(double* x, int n) noexcept;
void erf(double* x, int n) noexcept;

} // namespace vectormath
