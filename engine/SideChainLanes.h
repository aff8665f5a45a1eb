#pragma once

// The recursive half of two engines' chains as plain memory, lane 0 for the left
// engine and lane 1 for the right one: the focus high-pass, bell and low-pass, the
// detector's high-pass (transposed direct form II sections in that order) and the
// fast and the slow follower. TolvesEnginePair fills it from the engines, runs a
// kernel of the processor's level over a chunk and writes the state back.
struct SideChainLanes
{
    static constexpr int kSections = 4;

    struct Section
    {
        double b0[2], b1[2], b2[2], a1[2], a2[2], s1[2], s2[2];
    };
    struct Follower
    {
        double value[2], attackCoeff[2], releaseCoeff[2], attackStep[2], releaseStep[2];
    };

    Section sections[kSections];
    Follower fast, slow;
    // Each follower ramps linearly in both lanes or exponentially in both.
    bool fastLinear = false, slowLinear = false;
};

namespace kernels
{
// n interleaved frames (left, right) through the sections and both followers. With
// `ratios` set, each lane's fast / slow (1 where the fast envelope has vanished)
// goes to ratioL and ratioR, as TransientDetector::advance gives it. The baseline
// kernel computes what the engines compute bit for bit; the AVX2 one fuses
// multiply-adds and agrees to within rounding.
void sideChainPairBaseline(SideChainLanes& lanes, const double* frames, double* ratioL, double* ratioR, int n,
                           bool ratios) noexcept;
void sideChainPairAvx2(SideChainLanes& lanes, const double* frames, double* ratioL, double* ratioR, int n,
                       bool ratios) noexcept;
} // namespace kernels
