#pragma once

#include "framework/dsp/HalfBandStage.h"
#include "framework/dsp/SimdLevel.h"

namespace fw
{

// The half-band stages of the two channels of a stereo pair, run side by side:
// buffers hold interleaved frames (left at even, right at odd positions) and each
// SIMD lane does what its channel's own stage does. At the baseline level the
// result is that of HalfBandStage bit for bit; with fused multiply-add it agrees
// to within rounding.
template <int N>
struct HalfBandPair
{
    HalfBandStage<N>& left;
    HalfBandStage<N>& right;

    // n frames in, 2n out.
    void upsample(SimdLevel level, const double* in, double* out, int n) const noexcept;
    // 2n frames in, n out.
    void downsample(SimdLevel level, const double* in, double* out, int n) const noexcept;
};

// The kernels of each level, each defined in a source compiled for its level. They
// see the stages as plain memory only, so no inline code compiled for one level can
// stand in for another's.
namespace kernels
{
struct BranchView
{
    const double* coef;
    HalfBandSection* sections;
};
// Branch 0 and branch 1 of the left and the right stage.
struct PairView
{
    BranchView left0, right0, left1, right1;
};

template <int K>
void upsamplePairBaseline(const PairView& v, const double* in, double* out, int n) noexcept;
template <int K>
void downsamplePairBaseline(const PairView& v, double* delays, const double* in, double* out, int n) noexcept;
template <int K>
void upsamplePairAvx2(const PairView& v, const double* in, double* out, int n) noexcept;
template <int K>
void downsamplePairAvx2(const PairView& v, double* delays, const double* in, double* out, int n) noexcept;
} // namespace kernels

template <int N>
void HalfBandPair<N>::upsample(SimdLevel level, const double* in, double* out, int n) const noexcept
{
    const kernels::PairView v{{left.coefficients0().data(), left.upState().branch0.data()},
                              {right.coefficients0().data(), right.upState().branch0.data()},
                              {left.coefficients1().data(), left.upState().branch1.data()},
                              {right.coefficients1().data(), right.upState().branch1.data()}};
    if (level == SimdLevel::Avx2Fma)
        kernels::upsamplePairAvx2<N / 2>(v, in, out, n);
    else
        kernels::upsamplePairBaseline<N / 2>(v, in, out, n);
}

template <int N>
void HalfBandPair<N>::downsample(SimdLevel level, const double* in, double* out, int n) const noexcept
{
    const kernels::PairView v{{left.coefficients0().data(), left.downState().branch0.data()},
                              {right.coefficients0().data(), right.downState().branch0.data()},
                              {left.coefficients1().data(), left.downState().branch1.data()},
                              {right.coefficients1().data(), right.downState().branch1.data()}};
    double delays[2] = {left.downDelay(), right.downDelay()};
    if (level == SimdLevel::Avx2Fma)
        kernels::downsamplePairAvx2<N / 2>(v, delays, in, out, n);
    else
        kernels::downsamplePairBaseline<N / 2>(v, delays, in, out, n);
    left.downDelay() = delays[0];
    right.downDelay() = delays[1];
}

} // namespace fw
