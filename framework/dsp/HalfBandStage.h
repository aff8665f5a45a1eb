#pragma once

#include <array>
#include <vector>

#include "framework/dsp/HalfBandDesign.h"

namespace fw
{

// One first-order all-pass section of a half-band stage: its last input and output.
struct HalfBandSection
{
    double x1 = 0.0, y1 = 0.0;
};

// One 2x stage of the polyphase all-pass half-band filter, in both directions.
// N coefficients, split over the two branches (even positions to branch 0).
template <int N>
class HalfBandStage
{
    static_assert(N >= 2 && N % 2 == 0, "both branches need the same number of sections");

public:
    static constexpr int kPerBranch = N / 2;

    using Section = HalfBandSection;
    using Branch = std::array<Section, kPerBranch>;
    using Coefficients = std::array<double, kPerBranch>;
    struct State
    {
        Branch branch0{}, branch1{};
    };

    explicit HalfBandStage(double transition)
    {
        const std::vector<double> c = designHalfBand(N, transition);
        for (int i = 0; i < kPerBranch; ++i)
        {
            mCoef0[i] = c[static_cast<std::size_t>(2 * i)];
            mCoef1[i] = c[static_cast<std::size_t>(2 * i + 1)];
        }
    }

    void clear() noexcept
    {
        mUp = {};
        mDown = {};
        mDownDelay = 0.0;
    }

    // n samples in, 2n out, unity pass-band gain.
    void upsample(const double* in, double* out, int n) noexcept
    {
        // Work on local copies: out may alias the members as far as the compiler
        // knows, which would keep the recursions in memory.
        const auto coef0 = mCoef0, coef1 = mCoef1;
        State state = mUp;
        for (int i = 0; i < n; ++i)
        {
            out[2 * i] = run(coef0, state.branch0, in[i]);
            out[2 * i + 1] = run(coef1, state.branch1, in[i]);
        }
        mUp = state;
    }

    // 2n samples in, n out: y[n] = 0.5 * (A0(x[2n]) + A1(x[2n - 1])).
    void downsample(const double* in, double* out, int n) noexcept
    {
        const auto coef0 = mCoef0, coef1 = mCoef1;
        State state = mDown;
        double delay = mDownDelay;
        for (int i = 0; i < n; ++i)
        {
            const double even = run(coef0, state.branch0, in[2 * i]);
            const double odd = run(coef1, state.branch1, delay);
            delay = in[2 * i + 1];
            out[i] = 0.5 * (even + odd);
        }
        mDown = state;
        mDownDelay = delay;
    }

    // Coefficients and state, for the kernels that run two stages side by side.
    const Coefficients& coefficients0() const noexcept { return mCoef0; }
    const Coefficients& coefficients1() const noexcept { return mCoef1; }
    State& upState() noexcept { return mUp; }
    State& downState() noexcept { return mDown; }
    double& downDelay() noexcept { return mDownDelay; }

private:
    // Cascade of (a + z^-1) / (1 + a z^-1) at the lower rate.
    static double run(const Coefficients& coef, Branch& branch, double x) noexcept
    {
        for (int k = 0; k < kPerBranch; ++k)
        {
            Section& s = branch[k];
            const double y = coef[k] * (x - s.y1) + s.x1;
            s.x1 = x;
            s.y1 = y;
            x = y;
        }
        return x;
    }

    Coefficients mCoef0{}, mCoef1{};
    State mUp{}, mDown{};
    double mDownDelay = 0.0;
};

} // namespace fw
