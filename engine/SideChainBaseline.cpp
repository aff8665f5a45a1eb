// The side-chain kernel for plain x86-64: SSE2 lanes with the engines' arithmetic
// to the letter.
#include "engine/SideChainKernel.h"

namespace
{
struct Exact
{
    static __m128d select(__m128d mask, __m128d yes, __m128d no) noexcept
    {
        return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
    }

    // y = b0 x + s1; s1 = b1 x - a1 y + s2; s2 = b2 x - a2 y, as fw::Biquad.
    static __m128d section(const SideChainLanes::Section& c, __m128d x, __m128d& s1, __m128d& s2) noexcept
    {
        const __m128d y = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(c.b0), x), s1);
        s1 = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(_mm_loadu_pd(c.b1), x), _mm_mul_pd(_mm_loadu_pd(c.a1), y)), s2);
        s2 = _mm_sub_pd(_mm_mul_pd(_mm_loadu_pd(c.b2), x), _mm_mul_pd(_mm_loadu_pd(c.a2), y));
        return y;
    }

    // (1 - g) a + g v.
    static __m128d smooth(__m128d g, __m128d rest, __m128d a, __m128d v) noexcept
    {
        return _mm_add_pd(_mm_mul_pd(rest, a), _mm_mul_pd(g, v));
    }
};
} // namespace

void kernels::sideChainPairBaseline(SideChainLanes& lanes, const double* frames, double* ratioL, double* ratioR,
                                    int n, bool ratios) noexcept
{
    SideChainKernel<Exact>::run(lanes, frames, ratioL, ratioR, n, ratios);
}
