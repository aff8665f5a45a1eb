// The side-chain kernel for processors with AVX2 and FMA: the same lanes, with each
// recursion through one fused multiply-add.
#include <immintrin.h>

#include "engine/SideChainKernel.h"

namespace
{
struct Fused
{
    static __m128d select(__m128d mask, __m128d yes, __m128d no) noexcept { return _mm_blendv_pd(no, yes, mask); }

    static __m128d section(const SideChainLanes::Section& c, __m128d x, __m128d& s1, __m128d& s2) noexcept
    {
        const __m128d y = _mm_fmadd_pd(_mm_loadu_pd(c.b0), x, s1);
        s1 = _mm_fnmadd_pd(_mm_loadu_pd(c.a1), y, _mm_fmadd_pd(_mm_loadu_pd(c.b1), x, s2));
        s2 = _mm_fnmadd_pd(_mm_loadu_pd(c.a2), y, _mm_mul_pd(_mm_loadu_pd(c.b2), x));
        return y;
    }

    static __m128d smooth(__m128d g, __m128d rest, __m128d a, __m128d v) noexcept
    {
        return _mm_fmadd_pd(g, v, _mm_mul_pd(rest, a));
    }
};
} // namespace

void kernels::sideChainPairAvx2(SideChainLanes& lanes, const double* frames, double* ratioL, double* ratioR, int n,
                                bool ratios) noexcept
{
    SideChainKernel<Fused>::run(lanes, frames, ratioL, ratioR, n, ratios);
}
