#include "engine/VectorMath.h"

#include <cmath>

#if TOLVES_LIBMVEC
#include <emmintrin.h>

// The vector math library's two-lane entry points (x86-64 vector function ABI, ISA "b").
extern "C" __m128d _ZGVbN2v_exp(__m128d);
extern "C" __m128d _ZGVbN2v_log(__m128d);
extern "C" __m128d _ZGVbN2v_tanh(__m128d);
extern "C" __m128d _ZGVbN2v_erf(__m128d);

namespace
{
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
    const __m128d e = _mm_set1_pd(exponent);
    apply(x, n, [e](__m128d v) { return _ZGVbN2v_exp(_mm_mul_pd(e, _ZGVbN2v_log(v))); });
}

void tanh(double* x, int n) noexcept
{
    apply(x, n, [](__m128d v) { return _ZGVbN2v_tanh(v); });
}

void erf(double* x, int n) noexcept
{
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
