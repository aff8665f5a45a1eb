/*
 * Drives a stereo pair of TolvesEngine objects through one paired oversampler, or through each
 * engine's own processBlock when their settings differ. In lockstep, each working-rate chunk
 * arrives interleaved and is split into per-channel buffers for the release estimate. gather
 * copies both engines' filter and follower data into two-wide lanes for a side-chain kernel, and
 * scatter writes the advanced state back. The remaining stages then run per engine in slices, and
 * the outputs are re-interleaved. prepare must size the scratch buffers before processBlock runs.
 */
#include "engine/TolvesEnginePair.h"

#include <algorithm>

#include "framework/dsp/SimdLevel.h"

namespace
{
// Lane 0 always holds the left engine's value and lane 1 the right's; scatter reads back [0] and
// [1] in that order.
void both(double* lanes, double left, double right) noexcept
{
    lanes[0] = left;
    lanes[1] = right;
}

void gatherSection(const fw::Biquad& left, const fw::Biquad& right, SideChainLanes::Section& s) noexcept
{
    both(s.b0, left.b0(), right.b0());
    both(s.b1, left.b1(), right.b1());
    both(s.b2, left.b2(), right.b2());
    both(s.a1, left.a1(), right.a1());
    both(s.a2, left.a2(), right.a2());
    both(s.s1, left.state1(), right.state1());
    both(s.s2, left.state2(), right.state2());
}

void gatherFollower(const EnvelopeFollower& left, const EnvelopeFollower& right, SideChainLanes::Follower& f) noexcept
{
    both(f.value, left.value, right.value);
    both(f.attackCoeff, left.attackCoeff, right.attackCoeff);
    both(f.releaseCoeff, left.releaseCoeff, right.releaseCoeff);
    both(f.attackStep, left.attackStep, right.attackStep);
    both(f.releaseStep, left.releaseStep, right.releaseStep);
}
} // namespace

void TolvesEnginePair::prepare(int maxBlock)
{
    mOversampler.reset(maxBlock);
    // The size comes from the oversampler's maxBlock after reset, not from the argument, so the
    // buffers follow whatever block it settled on, at the largest factor any chunk can reach.
    const auto size = static_cast<std::size_t>(mOversampler.maxBlock()) * fw::Oversampler::kMaxFactor;
    for (std::vector<double>* buffer : {&mUpL, &mUpR, &mGainL, &mGainR, &mOutL, &mOutR})
        buffer->assign(size, 0.0);
}

bool TolvesEnginePair::canRunInLockstep(const TolvesEngine& left, const TolvesEngine& right) const noexcept
{
    const TransientDetector& l = left.mDetector;
    const TransientDetector& r = right.mDetector;
    // The linear flags must match because gather takes fastLinear and slowLinear from the left
    // engine only, and the kernel applies them to both lanes.
    return mOversampler.canRun(left.mOversampler, right.mOversampler) &&
           l.fast.linear() == r.fast.linear() &&
           l.slow.linear() == r.slow.linear();
}

void TolvesEnginePair::processBlock(TolvesEngine& left, TolvesEngine& right, const double* inL, const double* inR,
                                    double* outL, double* outR, int nFrames) noexcept
{
    // An empty or negative block returns before anything runs, including markProcessed.
    if (nFrames <= 0)
        return;
    if (!canRunInLockstep(left, right))
    {
        // Each engine's processBlock takes an array of channel pointers, so each channel is
        // wrapped in a one-element array.
        const double* inputs[2][1] = {{inL}, {inR}};
        double* outputs[2][1] = {{outL}, {outR}};
        left.processBlock(inputs[0], outputs[0], nFrames);
        right.processBlock(inputs[1], outputs[1], nFrames);
        return;
    }
    mOversampler.processBlock(left.mOversampler, right.mOversampler, inL, inR, outL, outR, nFrames,
                              [&](const double* up, double* upOut, int n) {
                                  processOversampled(left, right, up, upOut, n);
                              });
    left.markProcessed();
    right.markProcessed();
}

// TolvesEngine::processOversampled for both: the Auto Time estimate first, then the
// chain. The recursive half runs in lanes over the whole chunk, then the rest in each
// engine's stages; the two halves share no state, so this gives what the engine's
// own alternation of the two, stage by stage, gives.
void TolvesEnginePair::processOversampled(TolvesEngine& left, TolvesEngine& right, const double* up, double* upOut,
                                          int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // up interleaves the channels, left at even and right at odd indices; the estimate and the
        // later stages need each channel contiguous.
        mUpL[static_cast<std::size_t>(i)] = up[2 * i];
        mUpR[static_cast<std::size_t>(i)] = up[2 * i + 1];
    }
    left.estimateRelease(mUpL.data(), n);
    right.estimateRelease(mUpR.data(), n);

    SideChainLanes lanes;
    gather(left, right, lanes);
    // If both exponents are zero, the gain is the limits' clamp of 1 whatever the ratio (as in
    // gainsForRatios), so the kernel can skip computing ratios.
    const bool ratios = left.mDetector.exponent != 0.0 || right.mDetector.exponent != 0.0;
    // The kernel is chosen at run time on each chunk; both kernels take the same lanes and
    // buffers.
    if (fw::simdLevel() == fw::SimdLevel::Avx2Fma)
        kernels::sideChainPairAvx2(lanes, up, mGainL.data(), mGainR.data(), n, ratios);
    else
        kernels::sideChainPairBaseline(lanes, up, mGainL.data(), mGainR.data(), n, ratios);
    // Without this step the engines would keep their pre-chunk filter and follower state, and the
    // next chunk would gather stale values.
    scatter(lanes, left, right);

    for (int done = 0; done < n; done += TolvesEngine::kStageBlock)
    {
        // If kStageBlock were 64, n = 100 would run as slices of 64 and 36.
        const int m = std::min(TolvesEngine::kStageBlock, n - done);
        left.finishStage(mUpL.data() + done, mGainL.data() + done, mOutL.data() + done, m);
        right.finishStage(mUpR.data() + done, mGainR.data() + done, mOutR.data() + done, m);
    }
    for (int i = 0; i < n; ++i)
    {
        upOut[2 * i] = mOutL[static_cast<std::size_t>(i)];
        upOut[2 * i + 1] = mOutR[static_cast<std::size_t>(i)];
    }
}

void TolvesEnginePair::gather(const TolvesEngine& left, const TolvesEngine& right, SideChainLanes& lanes) noexcept
{
    gatherSection(left.mFocusHighPass, right.mFocusHighPass, lanes.sections[0]);
    gatherSection(left.mFocusBell, right.mFocusBell, lanes.sections[1]);
    gatherSection(left.mFocusLowPass, right.mFocusLowPass, lanes.sections[2]);
    gatherSection(left.mDetector.highPass, right.mDetector.highPass, lanes.sections[3]);
    gatherFollower(left.mDetector.fast, right.mDetector.fast, lanes.fast);
    gatherFollower(left.mDetector.slow, right.mDetector.slow, lanes.slow);
    lanes.fastLinear = left.mDetector.fast.linear();
    lanes.slowLinear = left.mDetector.slow.linear();
}

void TolvesEnginePair::scatter(const SideChainLanes& lanes, TolvesEngine& left, TolvesEngine& right) noexcept
{
    // Rows are lanes and columns follow gather's section order; only s1 and s2 go back, so each
    // engine keeps its own coefficients.
    fw::Biquad* const sections[2][SideChainLanes::kSections] = {
        {&left.mFocusHighPass, &left.mFocusBell, &left.mFocusLowPass, &left.mDetector.highPass},
        {&right.mFocusHighPass, &right.mFocusBell, &right.mFocusLowPass, &right.mDetector.highPass}};
    for (int lane = 0; lane < 2; ++lane)
        for (int k = 0; k < SideChainLanes::kSections; ++k)
            sections[lane][k]->setState(lanes.sections[k].s1[lane], lanes.sections[k].s2[lane]);
    // Follower coefficients and steps are not copied back; only the envelope values move on.
    left.mDetector.fast.value = lanes.fast.value[0];
    right.mDetector.fast.value = lanes.fast.value[1];
    left.mDetector.slow.value = lanes.slow.value[0];
    right.mDetector.slow.value = lanes.slow.value[1];
}
