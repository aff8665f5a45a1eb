// The stereo half-band kernels for plain x86-64: each branch of both channels in
// the two lanes of an SSE2 register, with HalfBandStage's arithmetic to the letter.
#include "framework/dsp/HalfBandPair.h"

#include <emmintrin.h>

namespace fw::kernels
{
namespace
{
// One branch of both channels, lanes [left, right]. A section's last input is the
// previous section's last output, so only the first section keeps its own.
template <int K>
struct Lanes
{
    __m128d c[K];
    __m128d in1;
    __m128d y1[K];
};

template <int K>
Lanes<K> load(const BranchView& l, const BranchView& r) noexcept
{
    Lanes<K> lanes;
    lanes.in1 = _mm_set_pd(r.sections[0].x1, l.sections[0].x1);
    for (int k = 0; k < K; ++k)
    {
        lanes.c[k] = _mm_set_pd(r.coef[k], l.coef[k]);
        lanes.y1[k] = _mm_set_pd(r.sections[k].y1, l.sections[k].y1);
    }
    return lanes;
}

template <int K>
void store(const Lanes<K>& lanes, const BranchView& l, const BranchView& r) noexcept
{
    _mm_storel_pd(&l.sections[0].x1, lanes.in1);
    _mm_storeh_pd(&r.sections[0].x1, lanes.in1);
    for (int k = 0; k < K; ++k)
    {
        _mm_storel_pd(&l.sections[k].y1, lanes.y1[k]);
        _mm_storeh_pd(&r.sections[k].y1, lanes.y1[k]);
        if (k + 1 < K)
        {
            _mm_storel_pd(&l.sections[k + 1].x1, lanes.y1[k]);
            _mm_storeh_pd(&r.sections[k + 1].x1, lanes.y1[k]);
        }
    }
}

// The cascade of (a + z^-1) / (1 + a z^-1): y = a (x - y1) + x1 in each section.
template <int K>
inline __m128d cascade(Lanes<K>& b, __m128d x) noexcept
{
    __m128d x1 = b.in1;
    b.in1 = x;
    for (int k = 0; k < K; ++k)
    {
        const __m128d y = _mm_add_pd(_mm_mul_pd(b.c[k], _mm_sub_pd(x, b.y1[k])), x1);
        x1 = b.y1[k];
        b.y1[k] = y;
        x = y;
    }
    return x;
}
} // namespace

template <int K>
void upsamplePairBaseline(const PairView& v, const double* in, double* out, int n) noexcept
{
    auto b0 = load<K>(v.left0, v.right0);
    auto b1 = load<K>(v.left1, v.right1);
    for (int i = 0; i < n; ++i)
    {
        const __m128d x = _mm_loadu_pd(in + 2 * i);
        _mm_storeu_pd(out + 4 * i, cascade(b0, x));
        _mm_storeu_pd(out + 4 * i + 2, cascade(b1, x));
    }
    store(b0, v.left0, v.right0);
    store(b1, v.left1, v.right1);
}

template <int K>
void downsamplePairBaseline(const PairView& v, double* delays, const double* in, double* out, int n) noexcept
{
    auto b0 = load<K>(v.left0, v.right0);
    auto b1 = load<K>(v.left1, v.right1);
    __m128d delay = _mm_loadu_pd(delays);
    const __m128d half = _mm_set1_pd(0.5);
    for (int i = 0; i < n; ++i)
    {
        const __m128d even = cascade(b0, _mm_loadu_pd(in + 4 * i));
        const __m128d odd = cascade(b1, delay);
        delay = _mm_loadu_pd(in + 4 * i + 2);
        _mm_storeu_pd(out + 2 * i, _mm_mul_pd(half, _mm_add_pd(even, odd)));
    }
    store(b0, v.left0, v.right0);
    store(b1, v.left1, v.right1);
    _mm_storeu_pd(delays, delay);
}

template void upsamplePairBaseline<1>(const PairView&, const double*, double*, int) noexcept;
template void upsamplePairBaseline<2>(const PairView&, const double*, double*, int) noexcept;
template void upsamplePairBaseline<4>(const PairView&, const double*, double*, int) noexcept;
template void downsamplePairBaseline<1>(const PairView&, double*, const double*, double*, int) noexcept;
template void downsamplePairBaseline<2>(const PairView&, double*, const double*, double*, int) noexcept;
template void downsamplePairBaseline<4>(const PairView&, double*, const double*, double*, int) noexcept;

} // namespace fw::kernels
