#pragma once

// Element-wise functions and reductions over blocks. The transcendental ones work
// in place; on x86-64 with glibc they use the vector math library, two lanes on
// plain x86-64 and four where the processor has AVX2 (framework/dsp/SimdLevel.h).
// Every element goes through the same vector routine wherever it sits in the
// block, so results do not depend on how a signal is cut into blocks. They agree
// with the scalar std:: functions to within a few units in the last place; on
// plain x86-64 the results are those of the two-lane routines.
namespace vectormath
{

// x[i] = x[i] ^ exponent for x[i] > 0, computed as exp(exponent x ln x[i]).
void power(double* x, double exponent, int n) noexcept;
void tanh(double* x, int n) noexcept;
void erf(double* x, int n) noexcept;

// x[i] = std::max(x[i], lowest), and the same clamp as std::max(lowest, std::min(highest, x[i])),
// with std::max's and std::min's answers for a NaN.
void atLeast(double* x, int n, double lowest) noexcept;
void clamp(double* x, int n, double lowest, double highest) noexcept;

// The largest of start and |x[i]|, compared as std::max compares: a NaN never wins.
double peak(const double* x, int n, double start) noexcept;

// The smallest and the largest of the positive x[i], folded into lowest and highest.
void positiveRange(const double* x, int n, double& lowest, double& highest) noexcept;

// The four-lane routines behind power, tanh and erf, for processors with AVX2 and
// FMA only; defined in a source compiled for them.
namespace avx2
{
void power(double* x, double exponent, int n) noexcept;
void tanh(double* x, int n) noexcept;
void erf(double* x, int n) noexcept;
} // namespace avx2

} // namespace vectormath
