// The four-lane routines of vectormath, for processors with AVX2 and FMA.
#include "engine/VectorMath.h"

#include <immintrin.h>

#if TOLVES_LIBMVEC

// The vector math library's four-lane entry points (x86-64 vector function ABI, ISA "d").
extern "C" __m256d _ZGVdN4v_exp(__m256d);
extern "C" __m256d _ZGVdN4v_log(__m256d);
extern "C" __m256d _ZGVdN4v_tanh(__m256d);
extern "C" __m256d _ZGVdN4v_erf(__m256d);

namespace
{
// Applies f to x four at a time; the last one to three elements go through f as
// well, padded with copies of the last of them.
template <typename F>
void apply(double* x, int n, F f) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_pd(x + i, f(_mm256_loadu_pd(x + i)));
    if (i < n)
    {
        alignas(32) double tail[4];
        for (int k = 0; k < 4; ++k)
            tail[k] = x[i + (i + k < n ? k : n - 1 - i)];
        _mm256_store_pd(tail, f(_mm256_load_pd(tail)));
        for (int k = 0; i + k < n; ++k)
            x[i + k] = tail[k];
    }
}
} // namespace

namespace vectormath::avx2
{

void power(double* x, double exponent, int n) noexcept
{
    const __m256d e = _mm256_set1_pd(exponent);
    apply(x, n, [e](__m256d v) { return _ZGVdN4v_exp(_mm256_mul_pd(e, _ZGVdN4v_log(v))); });
}

void tanh(double* x, int n) noexcept
{
    apply(x, n, [](__m256d v) { return _ZGVdN4v_tanh(v); });
}

void erf(double* x, int n) noexcept
{
    apply(x, n, [](__m256d v) { return _ZGVdN4v_erf(v); });
}

} // namespace vectormath::avx2

#endif
