#pragma once

#include <array>
#include <complex>

#include "framework/dsp/smoothed/CascadeDesign.h"
#include "framework/dsp/smoothed/FilterDesign.h"

namespace fw
{

// One channel of a filter design whose parameter changes glide: a new value is
// reached linearly over the transition length, the coefficients redesigned every
// kGlideStride samples on the way. A filter that has not processed since setup or
// reset takes new values at once, since it has no sound to glide from. The order
// never glides. Sections run in direct form II. Holds everything by value and
// allocates nothing.
class SmoothedFilter
{
public:
    static constexpr int kGlideStride = 16;
    static constexpr double kDefaultRate = 44100.0;
    static constexpr double kDefaultFrequency = 1000.0;

    SmoothedFilter() noexcept { setup(FilterDesign::RbjLowPass, kDefaultRate, 0); }

    // Takes a design with its default parameters at a rate (Hz), clears the
    // history and stops any glide. A rate of 0 or less is taken as kDefaultRate.
    void setup(FilterDesign design, double sampleRate, int transitionSamples) noexcept;

    FilterDesign design() const noexcept { return mDesign; }
    bool has(FilterParam p) const noexcept { return designHas(mDesign, p); }

    // The value the filter is set to (the end of a glide in progress).
    double param(FilterParam p) const noexcept { return mTarget[indexOf(p)]; }

    // Sets a parameter the design has. Ignored when the design lacks it, when the
    // value is not finite, for a frequency outside (0, rate / 2), for a Q, bandwidth
    // or slope of 0 or less, and when the design cannot be made. The order is
    // rounded and clamped to 1 .. 8.
    void setParam(FilterParam p, double value) noexcept;

    // Filters n samples in place.
    void process(double* samples, int n) noexcept;

    // Complex response of the design as set, at a frequency normalised by the rate.
    std::complex<double> response(double normalisedFreq) const noexcept { return mTargetDesign.response(normalisedFreq); }

    bool gliding() const noexcept { return mRemaining > 0; }

    // Clears the history and ends a glide at its target; the parameters stay.
    void reset() noexcept;

private:
    struct State
    {
        double w1 = 0.0, w2 = 0.0;
    };

    CascadeDesign designFor(const FilterParams& params) const noexcept;
    bool accepts(FilterParam p, double value) const noexcept;
    void use(const CascadeDesign& d) noexcept;
    void startSegment() noexcept;
    void endGlide() noexcept;
    void runSections(double* samples, int n) noexcept;

    FilterDesign mDesign = FilterDesign::RbjLowPass;
    double mSampleRate = kDefaultRate;
    int mTransition = 0;
    int mRemaining = 0;   // samples left in the glide
    int mSegmentLeft = 0; // samples left on the current coefficients
    bool mPrimed = false;  // has processed since setup or reset
    FilterParams mTarget{};
    FilterParams mCurrent{};
    CascadeDesign mTargetDesign;
    CascadeDesign mRunning; // the coefficients in use
    std::array<State, CascadeDesign::kMaxSections> mState{};
};

} // namespace fw
