#pragma once

#include <algorithm>
#include <vector>

#include "framework/dsp/Oversampler.h"
#include "framework/dsp/SimdLevel.h"

namespace fw
{

// Runs the oversamplers of the two channels of a stereo pair in lockstep: both
// channels' half-band stages side by side in SIMD lanes, with one processing
// call per chunk that receives both channels' upsampled frames interleaved
// (left at even, right at odd positions). Each channel's oversampler keeps its
// own state and gives what its own processBlock would give: bit for bit at the
// baseline level, to within rounding with fused multiply-add.
class OversamplerPair
{
public:
    // Sizes the interleaved buffers for chunks of up to maxBlock frames (allocates).
    void reset(int maxBlock);
    int maxBlock() const noexcept { return mMaxBlock; }

    // Whether the two can run in lockstep: one factor and one chunk size, within
    // what reset sized.
    bool canRun(const Oversampler& left, const Oversampler& right) const noexcept
    {
        return left.factor() == right.factor() && left.maxBlock() == right.maxBlock() &&
               left.maxBlock() <= mMaxBlock;
    }

    // Upsamples nFrames of both inputs, calls process(const double* up, double* upOut,
    // int nUp) with nUp = n x factor interleaved frames in and out, and downsamples
    // upOut into both outputs, in the chunks each oversampler's processBlock would
    // use. Requires canRun. Allocates nothing. The outputs may be the inputs.
    template <typename Process>
    void processBlock(Oversampler& left, Oversampler& right, const double* inL, const double* inR, double* outL,
                      double* outR, int nFrames, Process&& process)
    {
        const SimdLevel level = simdLevel();
        for (int done = 0; done < nFrames;)
        {
            const int n = std::min(nFrames - done, left.maxBlock());
            interleave(inL + done, inR + done, n);
            const double* up = upsampleChain(level, left, right, n);
            process(up, mProcessed.data(), n * left.factor());
            downsampleChain(level, left, right, n);
            deinterleave(outL + done, outR + done, n);
            done += n;
        }
    }

private:
    void interleave(const double* left, const double* right, int n) noexcept;
    void deinterleave(double* left, double* right, int n) noexcept;
    const double* upsampleChain(SimdLevel level, Oversampler& left, Oversampler& right, int n) noexcept;
    void downsampleChain(SimdLevel level, Oversampler& left, Oversampler& right, int n) noexcept;

    int mMaxBlock = 0;
    std::vector<double> mFrames, mUpA, mUpB, mProcessed;
};

} // namespace fw
