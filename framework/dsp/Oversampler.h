#pragma once

#include <algorithm>
#include <vector>

#include "framework/dsp/HalfBandStage.h"

namespace fw
{

// Mono block oversampler by 1, 2, 4 or 8 built from cascaded half-band stages.
// Minimum-phase all-pass stages keep its latency small; it reports none.
// The first stage carries the steep transition (pass band to 20 kHz at 44.1 kHz,
// images from 24.1 kHz down by more than 90 dB); later stages run at rates where
// the audio band is a small fraction of Nyquist and need far fewer sections.
class Oversampler
{
public:
    static constexpr int kDefaultMaxBlock = 512;
    static constexpr int kMaxFactor = 8;

    Oversampler();

    // 1, 2, 4 or 8; other values are ignored. Changing the factor resets the
    // oversampler for kDefaultMaxBlock host samples (allocates).
    void setFactor(int factor);
    int factor() const noexcept { return mFactor; }

    // Clears the filters and sizes the buffers for blocks of up to maxBlock host samples.
    void reset(int maxBlock = kDefaultMaxBlock);
    int maxBlock() const noexcept { return mMaxBlock; }

    // Upsamples nFrames of in, calls process(const double* up, double* upOut, int nUp) with
    // nUp = n x factor, and downsamples upOut into out. Blocks longer than the reset size
    // are handled in chunks of it, one call of process per chunk. Allocates nothing.
    template <typename Process>
    void processBlock(const double* in, double* out, int nFrames, Process&& process)
    {
        for (int done = 0; done < nFrames;)
        {
            const int n = std::min(nFrames - done, mMaxBlock);
            processChunk(in + done, out + done, n, process);
            done += n;
        }
    }

private:
    friend class OversamplerPair;

    template <typename Process>
    void processChunk(const double* in, double* out, int n, Process& process)
    {
        if (mFactor == 1)
        {
            process(in, out, n);
            return;
        }
        // Up: in -> (stage 1) -> up[0] -> (stage 2) -> up[1] -> (stage 3) -> up[2].
        const double* up = upsampleChain(in, n);
        const int nUp = n * mFactor;
        process(up, mProcessed.data(), nUp);
        downsampleChain(mProcessed.data(), out, n);
    }

    const double* upsampleChain(const double* in, int n) noexcept;
    void downsampleChain(const double* processed, double* out, int n) noexcept;

    static constexpr int kStage1Coefs = 8;
    static constexpr int kStage2Coefs = 4;
    static constexpr int kStage3Coefs = 2;

    HalfBandStage<kStage1Coefs> mStage1;
    HalfBandStage<kStage2Coefs> mStage2;
    HalfBandStage<kStage3Coefs> mStage3;

    int mFactor = 1;
    int mMaxBlock = kDefaultMaxBlock;
    std::vector<double> mUpA, mUpB, mProcessed;
};

} // namespace fw
