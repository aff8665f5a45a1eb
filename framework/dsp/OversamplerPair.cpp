/*
 * Implements the buffer work behind OversamplerPair::processBlock. reset sizes four interleaved
 * buffers. For each chunk, interleave fills mFrames and upsampleChain carries it up through the
 * half-band stages. The caller's process then writes mProcessed, downsampleChain brings that back
 * into mFrames, and deinterleave splits it out. Each stage wraps both channels' filters in one
 * HalfBandPair, so every step serves left and right together. Both chains read only the left
 * oversampler's factor, so the pair must have matching factors, as canRun checks. reset must run
 * first, or the buffers are empty.
 */
#include "framework/dsp/OversamplerPair.h"

#include "framework/dsp/HalfBandPair.h"

namespace fw
{

void OversamplerPair::reset(int maxBlock)
{
    // Clamped to at least one frame, so no buffer is ever zero-sized.
    mMaxBlock = std::max(1, maxBlock);
    // Two doubles per frame, one per channel; maxBlock 256 gives 512 doubles.
    const auto frames = static_cast<std::size_t>(mMaxBlock) * 2;
    mFrames.assign(frames, 0.0);
    // Room for a chunk at the highest factor, since the up stages write factor times as many
    // frames.
    mUpA.assign(frames * Oversampler::kMaxFactor, 0.0);
    mUpB.assign(frames * Oversampler::kMaxFactor, 0.0);
    mProcessed.assign(frames * Oversampler::kMaxFactor, 0.0);
}

void OversamplerPair::interleave(const double* left, const double* right, int n) noexcept
{
    double* frames = mFrames.data();
    for (int i = 0; i < n; ++i)
    {
        frames[2 * i] = left[i];
        frames[2 * i + 1] = right[i];
    }
}

void OversamplerPair::deinterleave(double* left, double* right, int n) noexcept
{
    const double* frames = mFrames.data();
    for (int i = 0; i < n; ++i)
    {
        left[i] = frames[2 * i];
        right[i] = frames[2 * i + 1];
    }
}

// The stages run as in Oversampler, frames in -> up A -> up B -> up A.
const double* OversamplerPair::upsampleChain(SimdLevel level, Oversampler& left, Oversampler& right, int n) noexcept
{
    // Factor 1 runs no stage: the caller processes the interleaved input directly.
    if (left.mFactor == 1)
        return mFrames.data();
    HalfBandPair<Oversampler::kStage1Coefs>{left.mStage1, right.mStage1}.upsample(level, mFrames.data(), mUpA.data(), n);
    if (left.mFactor == 2)
        return mUpA.data();
    // The stages alternate between mUpA and mUpB, each reading the previous one's output at twice
    // the frame count.
    HalfBandPair<Oversampler::kStage2Coefs>{left.mStage2, right.mStage2}.upsample(level, mUpA.data(), mUpB.data(),
                                                                                  2 * n);
    if (left.mFactor == 4)
        return mUpB.data();
    // Stage 3 writes back into mUpA, whose stage-1 result has already been consumed by stage 2.
    HalfBandPair<Oversampler::kStage3Coefs>{left.mStage3, right.mStage3}.upsample(level, mUpB.data(), mUpA.data(),
                                                                                  4 * n);
    return mUpA.data();
}

void OversamplerPair::downsampleChain(SimdLevel level, Oversampler& left, Oversampler& right, int n) noexcept
{
    const HalfBandPair<Oversampler::kStage1Coefs> stage1{left.mStage1, right.mStage1};
    const HalfBandPair<Oversampler::kStage2Coefs> stage2{left.mStage2, right.mStage2};
    const HalfBandPair<Oversampler::kStage3Coefs> stage3{left.mStage3, right.mStage3};
    // Mirrors upsampleChain in reverse order, reusing mUpA and mUpB as scratch, because their
    // upsampled contents are no longer needed once process has run. Any factor other than 1, 2 or
    // 4 takes all three stages.
    switch (left.mFactor)
    {
    case 1:
        // At factor 1 the 2n processed doubles go straight back to mFrames for deinterleave.
        std::copy(mProcessed.begin(), mProcessed.begin() + 2 * n, mFrames.begin());
        break;
    case 2:
        stage1.downsample(level, mProcessed.data(), mFrames.data(), n);
        break;
    case 4:
        stage2.downsample(level, mProcessed.data(), mUpA.data(), 2 * n);
        stage1.downsample(level, mUpA.data(), mFrames.data(), n);
        break;
    default:
        stage3.downsample(level, mProcessed.data(), mUpB.data(), 4 * n);
        stage2.downsample(level, mUpB.data(), mUpA.data(), 2 * n);
        stage1.downsample(level, mUpA.data(), mFrames.data(), n);
        break;
    }
}

} // namespace fw
