#include "framework/dsp/Oversampler.h"

namespace fw
{
namespace
{
// Audio band kept by every stage, and the slowest host rate it is designed for.
constexpr double kPassBandHz = 20000.0;
constexpr double kDesignHostRate = 44100.0;

// Transition half-width of the stage that runs at 2^stage x the host rate: the pass
// band ends at 20 kHz, the images of that band start at (stage input rate - 20 kHz).
double transitionForStage(int stage)
{
    const double outputRate = kDesignHostRate * (1 << stage);
    return 0.25 - kPassBandHz / outputRate;
}
} // namespace

Oversampler::Oversampler()
    : mStage1(transitionForStage(1)), mStage2(transitionForStage(2)), mStage3(transitionForStage(3))
{
    reset(kDefaultMaxBlock);
}

void Oversampler::setFactor(int factor)
{
    if (factor != 1 && factor != 2 && factor != 4 && factor != 8)
        return;
    mFactor = factor;
    reset(kDefaultMaxBlock);
}

void Oversampler::reset(int maxBlock)
{
    mMaxBlock = std::max(1, maxBlock);
    const auto size = static_cast<std::size_t>(mMaxBlock) * kMaxFactor;
    mUpA.assign(size, 0.0);
    mUpB.assign(size, 0.0);
    mProcessed.assign(size, 0.0);
    mStage1.clear();
    mStage2.clear();
    mStage3.clear();
}

const double* Oversampler::upsampleChain(const double* in, int n) noexcept
{
    mStage1.upsample(in, mUpA.data(), n);
    if (mFactor == 2)
        return mUpA.data();
    mStage2.upsample(mUpA.data(), mUpB.data(), 2 * n);
    if (mFactor == 4)
        return mUpB.data();
    mStage3.upsample(mUpB.data(), mUpA.data(), 4 * n);
    return mUpA.data();
}

void Oversampler::downsampleChain(const double* processed, double* out, int n) noexcept
{
    // The up buffers are free again once the processing function has run.
    switch (mFactor)
    {
    case 2:
        mStage1.downsample(processed, out, n);
        break;
    case 4:
        mStage2.downsample(processed, mUpA.data(), 2 * n);
        mStage1.downsample(mUpA.data(), out, n);
        break;
    default:
        mStage3.downsample(processed, mUpB.data(), 4 * n);
        mStage2.downsample(mUpB.data(), mUpA.data(), 2 * n);
        mStage1.downsample(mUpA.data(), out, n);
        break;
    }
}

} // namespace fw
