#pragma once

#include <vector>

#include "engine/SideChainLanes.h"
#include "engine/TolvesEngine.h"
#include "framework/dsp/OversamplerPair.h"

// Runs the two engines of a stereo pair in lockstep: both channels through their
// oversamplers, focus equalisers and followers side by side in SIMD lanes, the
// rest through each engine's own stages. Each engine keeps its own state, meters,
// Auto Time estimate and oscilloscope, and ends a block exactly where its own
// processBlock would leave it: bit for bit at the baseline level, to within
// rounding where fused multiply-add is used (framework/dsp/SimdLevel.h).
class TolvesEnginePair
{
public:
    // Sizes the buffers for blocks of up to maxBlock host frames (allocates). Called
    // with the engines' prepare.
    void prepare(int maxBlock);

    // Whether the two can run in lockstep as they are set: one oversampling factor
    // and block size, and each follower ramping the same way in both.
    bool canRunInLockstep(const TolvesEngine& left, const TolvesEngine& right) const noexcept;

    // left.processBlock on inL into outL and right.processBlock on inR into outR, in
    // lockstep where canRunInLockstep allows and one after the other otherwise. Both
    // inputs must be present; outputs may be inputs. Allocates nothing.
    void processBlock(TolvesEngine& left, TolvesEngine& right, const double* inL, const double* inR, double* outL,
                      double* outR, int nFrames) noexcept;

private:
    void processOversampled(TolvesEngine& left, TolvesEngine& right, const double* up, double* upOut,
                            int n) noexcept;
    static void gather(const TolvesEngine& left, const TolvesEngine& right, SideChainLanes& lanes) noexcept;
    static void scatter(const SideChainLanes& lanes, TolvesEngine& left, TolvesEngine& right) noexcept;

    fw::OversamplerPair mOversampler;
    // Each channel's working-rate input, gains and output for one chunk.
    std::vector<double> mUpL, mUpR, mGainL, mGainR, mOutL, mOutR;
};
