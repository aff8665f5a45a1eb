#include "engine/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <emmintrin.h>

#include "framework/dsp/SimdLevel.h"

#if TOLVES_LIBMVEC

// The vector math library's two-lane entry points (x86-64 vector function ABI, ISA "b").
extern "C" __m128d _ZGVbN2v_exp(__m128d);
extern "C" __m128d _ZGVbN2v_log(__m128d);
extern "C" __m128d _ZGVbN2v_tanh(__m128d);
extern "C" __m128d _ZGVbN2v_erf(__m128d);

namespace
{
bool fourLanes() noexcept
{
    return fw::simdLevel() == fw::SimdLevel::Avx2Fma;
}

// Applies f to x two at a time; an odd last element goes through f as well,
// paired with a copy of itself.
template <typename F>
void apply(double* x, int n, F f) noexcept
{
    int i = 0;
    for (; i + 2 <= n; i += 2)
        _mm_storeu_pd(x + i, f(_mm_loadu_pd(x + i)));
    if (i < n)
        x[i] = _mm_cvtsd_f64(f(_mm_set1_pd(x[i])));
}
} // namespace

namespace vectormath
{

void power(double* x, double exponent, int n) noexcept
{
    if (fourLanes())
        return avx2::power(x, exponent, n);
    const __m128d e = _mm_set1_pd(exponent);
    apply(x, n, [e](__m128d v) { return _ZGVbN2v_exp(_mm_mul_pd(e, _ZGVbN2v_log(v))); });
}

void tanh(double* x, int n) noexcept
{
    if (fourLanes())
        return avx2::tanh(x, n);
    apply(x, n, [](__m128d v) { return _ZGVbN2v_tanh(v); });
}

void erf(double* x, int n) noexcept
{
    if (fourLanes())
        return avx2::erf(x, n);
    apply(x, n, [](__m128d v) { return _ZGVbN2v_erf(v); });
}

} // namespace vectormath

#else

namespace vectormath
{

void power(double* x, double exponent, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        x[i] = std::pow(x[i], exponent);
}

void tanh(double* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        x[i] = std::tanh(x[i]);
}

void erf(double* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        x[i] = std::erf(x[i]);
}

} // namespace vectormath

#endif

namespace vectormath
{

// maxpd(a, b) is a > b ? a : b and minpd(a, b) is a < b ? a : b, so with the operands
// in this order they answer as std::max and std::min do, NaN included.
void atLeast(double* x, int n, double lowest) noexcept
{
    const __m128d low = _mm_set1_pd(lowest);
    int i = 0;
    for (; i + 2 <= n; i += 2)
        _mm_storeu_pd(x + i, _mm_max_pd(low, _mm_loadu_pd(x + i)));
    for (; i < n; ++i)
        x[i] = std::max(x[i], lowest);
}

void clamp(double* x, int n, double lowest, double highest) noexcept
{
    const __m128d low = _mm_set1_pd(lowest);
    const __m128d high = _mm_set1_pd(highest);
    int i = 0;
    for (; i + 2 <= n; i += 2)
        _mm_storeu_pd(x + i, _mm_max_pd(_mm_min_pd(_mm_loadu_pd(x + i), high), low));
    for (; i < n; ++i)
        x[i] = std::max(lowest, std::min(highest, x[i]));
}

// Four running maxima in two registers, so no comparison waits for the one
// before. maxpd keeps its second operand when the first is a NaN, as std::max
// keeps the running value.
double peak(const double* x, int n, double start) noexcept
{
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX));
    __m128d m0 = _mm_set1_pd(start), m1 = m0;
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        m0 = _mm_max_pd(_mm_and_pd(_mm_loadu_pd(x + i), magnitude), m0);
        m1 = _mm_max_pd(_mm_and_pd(_mm_loadu_pd(x + i + 2), magnitude), m1);
    }
    const __m128d m = _mm_max_pd(m0, m1);
    double result = std::max(_mm_cvtsd_f64(m), _mm_cvtsd_f64(_mm_unpackhi_pd(m, m)));
    for (; i < n; ++i)
        result = std::max(result, std::fabs(x[i]));
    return result;
}

void positiveRange(const double* x, int n, double& lowest, double& highest) noexcept
{
    const __m128d zero = _mm_setzero_pd();
    const __m128d none = _mm_set1_pd(HUGE_VAL);
    __m128d lo = _mm_set1_pd(lowest), hi = _mm_set1_pd(highest);
    int i = 0;
    for (; i + 2 <= n; i += 2)
    {
        const __m128d v = _mm_loadu_pd(x + i);
        const __m128d positive = _mm_cmpgt_pd(v, zero); // false for a NaN
        hi = _mm_max_pd(_mm_and_pd(positive, v), hi);
        lo = _mm_min_pd(_mm_or_pd(_mm_and_pd(positive, v), _mm_andnot_pd(positive, none)), lo);
    }
    lowest = std::min(_mm_cvtsd_f64(lo), _mm_cvtsd_f64(_mm_unpackhi_pd(lo, lo)));
    highest = std::max(_mm_cvtsd_f64(hi), _mm_cvtsd_f64(_mm_unpackhi_pd(hi, hi)));
    for (; i < n; ++i)
        if (x[i] > 0.0)
        {
            lowest = std::min(lowest, x[i]);
            highest = std::max(highest, x[i]);
        }
}

} // namespace vectormath
