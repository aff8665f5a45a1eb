// The stereo half-band kernels for processors with AVX2 and FMA: both branches of
// both channels in the four lanes of one register. Each section computes
// y = a x + x1 - a y1, so that a single fused step lies on its recursion.
#include "framework/dsp/HalfBandPair.h"

#include <immintrin.h>

namespace fw::kernels
{
namespace
{
// Lanes [left, right] of branch `lo`, then [left, right] of branch `hi`. A
// section's last input is the previous section's last output, so only the first
// section keeps its own.
template <int K>
struct Lanes
{
    __m256d c[K];
    __m256d in1;
    __m256d y1[K];
};

template <int K>
Lanes<K> load(const BranchView& loL, const BranchView& loR, const BranchView& hiL, const BranchView& hiR) noexcept
{
    Lanes<K> lanes;
    lanes.in1 = _mm256_set_pd(hiR.sections[0].x1, hiL.sections[0].x1, loR.sections[0].x1, loL.sections[0].x1);
    for (int k = 0; k < K; ++k)
    {
        lanes.c[k] = _mm256_set_pd(hiR.coef[k], hiL.coef[k], loR.coef[k], loL.coef[k]);
        lanes.y1[k] =
            _mm256_set_pd(hiR.sections[k].y1, hiL.sections[k].y1, loR.sections[k].y1, loL.sections[k].y1);
    }
    return lanes;
}

template <int K>
void store(const Lanes<K>& lanes, const BranchView& loL, const BranchView& loR, const BranchView& hiL,
           const BranchView& hiR) noexcept
{
    HalfBandSection* const sections[4] = {loL.sections, loR.sections, hiL.sections, hiR.sections};
    alignas(32) double v[4];
    _mm256_store_pd(v, lanes.in1);
    for (int lane = 0; lane < 4; ++lane)
        sections[lane][0].x1 = v[lane];
    for (int k = 0; k < K; ++k)
    {
        _mm256_store_pd(v, lanes.y1[k]);
        for (int lane = 0; lane < 4; ++lane)
        {
            sections[lane][k].y1 = v[lane];
            if (k + 1 < K)
                sections[lane][k + 1].x1 = v[lane];
        }
    }
}

template <int K>
inline __m256d cascade(Lanes<K>& b, __m256d x) noexcept
{
    __m256d x1 = b.in1;
    b.in1 = x;
    for (int k = 0; k < K; ++k)
    {
        const __m256d y = _mm256_fnmadd_pd(b.c[k], b.y1[k], _mm256_fmadd_pd(b.c[k], x, x1));
        x1 = b.y1[k];
        b.y1[k] = y;
        x = y;
    }
    return x;
}
} // namespace

template <int K>
void upsamplePairAvx2(const PairView& v, const double* in, double* out, int n) noexcept
{
    // Lanes: branch 0 (the even output frame), then branch 1 (the odd one).
    auto lanes = load<K>(v.left0, v.right0, v.left1, v.right1);
    for (int i = 0; i < n; ++i)
    {
        const __m256d x = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(in + 2 * i));
        _mm256_storeu_pd(out + 4 * i, cascade(lanes, x));
    }
    store(lanes, v.left0, v.right0, v.left1, v.right1);
}

template <int K>
void downsamplePairAvx2(const PairView& v, double* delays, const double* in, double* out, int n) noexcept
{
    if (n <= 0)
        return;
    // Lanes: branch 1 on the odd frame before, then branch 0 on the even frame, so
    // that frames 2i - 1 and 2i load as they lie in memory.
    auto lanes = load<K>(v.left1, v.right1, v.left0, v.right0);
    const __m128d half = _mm_set1_pd(0.5);
    const auto emit = [&](int i, __m256d frames) {
        const __m256d y = cascade(lanes, frames);
        const __m128d sum = _mm_add_pd(_mm256_extractf128_pd(y, 1), _mm256_castpd256_pd128(y));
        _mm_storeu_pd(out + 2 * i, _mm_mul_pd(half, sum));
    };
    emit(0, _mm256_set_m128d(_mm_loadu_pd(in), _mm_loadu_pd(delays)));
    for (int i = 1; i < n; ++i)
        emit(i, _mm256_loadu_pd(in + 4 * i - 2));
    store(lanes, v.left1, v.right1, v.left0, v.right0);
    _mm_storeu_pd(delays, _mm_loadu_pd(in + 4 * n - 2));
}

template void upsamplePairAvx2<1>(const PairView&, const double*, double*, int) noexcept;
template void upsamplePairAvx2<2>(const PairView&, const double*, double*, int) noexcept;
template void upsamplePairAvx2<4>(const PairView&, const double*, double*, int) noexcept;
template void downsamplePairAvx2<1>(const PairView&, double*, const double*, double*, int) noexcept;
template void downsamplePairAvx2<2>(const PairView&, double*, const double*, double*, int) noexcept;
template void downsamplePairAvx2<4>(const PairView&, double*, const double*, double*, int) noexcept;

} // namespace fw::kernels
