/*
 * A cascade of biquad sections whose parameters glide to new targets. setParam checks a value,
 * designs the resulting target at once, and drops any value whose design fails. process then walks
 * the glide in segments of kGlideStride samples. At each segment start every parameter moves a
 * proportional step toward its target and the cascade is redesigned. Sections run in direct form
 * II, and each keeps two state values across blocks. setup must run first; reset clears the state
 * and snaps to the target.
 */
#include "framework/dsp/smoothed/SmoothedFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "framework/dsp/smoothed/ButterworthDesigns.h"
#include "framework/dsp/smoothed/RbjDesigns.h"

namespace fw
{
namespace
{
// History this small is inaudible; clearing it keeps decaying sections out of
// subnormal numbers whatever the floating-point mode.
constexpr double kStateFloor = 1e-20;

// Values below 1e-20 in magnitude become 0, e.g. 1e-21.
double flushed(double v) noexcept { return std::fabs(v) < kStateFloor ? 0.0 : v; }

// No sections means the design could not be made, for example a Butterworth band that is empty
// after clamping.
bool usable(const CascadeDesign& d) noexcept { return d.count > 0 && d.finite(); }
} // namespace

void SmoothedFilter::setup(FilterDesign design, double sampleRate, int transitionSamples) noexcept
{
    mDesign = design;
    // A non-positive rate falls back to kDefaultRate.
    mSampleRate = sampleRate > 0.0 ? sampleRate : kDefaultRate;
    mTransition = std::max(transitionSamples, 0);
    // Capped at a quarter of the rate, so the default stays inside what accepts allows.
    mTarget[indexOf(FilterParam::Frequency)] = std::min(kDefaultFrequency, mSampleRate / 4.0);
    mTarget[indexOf(FilterParam::Q)] = std::numbers::sqrt2 / 2.0;
    mTarget[indexOf(FilterParam::Bandwidth)] = 1.0;
    // A bandwidth equal to the frequency puts the Butterworth band edges at f/2 and 3f/2.
    mTarget[indexOf(FilterParam::BandwidthHz)] = mTarget[indexOf(FilterParam::Frequency)];
    mTarget[indexOf(FilterParam::Slope)] = 1.0;
    mTarget[indexOf(FilterParam::Gain)] = 0.0;
    mTarget[indexOf(FilterParam::Order)] = 2.0;
    mTargetDesign = designFor(mTarget);
    mRunning = mTargetDesign;
    reset();
}

CascadeDesign SmoothedFilter::designFor(const FilterParams& params) const noexcept
{
    return isButterworth(mDesign) ? designButterworth(mDesign, params, mSampleRate)
                                  : designRbj(mDesign, params, mSampleRate);
}

bool SmoothedFilter::accepts(FilterParam p, double value) const noexcept
{
    // NaN and infinite values are refused.
    if (!has(p) || !std::isfinite(value))
        return false;
    switch (p)
    {
    case FilterParam::Frequency:
        // The range is open: at 48 kHz both 0 and 24000 are refused. Gain and Order take any
        // finite value.
        return value > 0.0 && value < mSampleRate / 2.0;
    case FilterParam::Q:
    case FilterParam::Bandwidth:
    case FilterParam::BandwidthHz:
    case FilterParam::Slope:
        return value > 0.0;
    default:
        return true;
    }
}

void SmoothedFilter::setParam(FilterParam p, double value) noexcept
{
    if (!accepts(p, value))
        return;
    if (p == FilterParam::Order)
        value = std::clamp(std::round(value), 1.0, static_cast<double>(kButterworthMaxOrder));
    // Compared with the target rather than the current value, so resending the value being glided
    // toward does not restart the glide.
    if (value == mTarget[indexOf(p)])
        return; // already there, or on the way
    FilterParams target = mTarget;
    target[indexOf(p)] = value;
    // Designed on a copy, so a refused design leaves both the target and any glide untouched.
    const CascadeDesign d = designFor(target);
    if (!usable(d))
        return;
    mTarget = target;
    mTargetDesign = d;

    // Before the first block, or with no transition time, the filter jumps straight to the target.
    if (!mPrimed || mTransition == 0)
    {
        endGlide();
        return;
    }
    if (p == FilterParam::Order)
    {
        // The order changes at once; whatever else is gliding keeps gliding.
        mCurrent[indexOf(p)] = value;
        // If a glide is running, the current values are redesigned with the new order; otherwise
        // the target design is used as it stands.
        use(mRemaining > 0 ? designFor(mCurrent) : mTargetDesign);
        return;
    }
    // Each accepted change restarts a full-length glide from the current values. mSegmentLeft = 0
    // makes the next process call start a segment.
    mRemaining = mTransition;
    mSegmentLeft = 0;
}

void SmoothedFilter::use(const CascadeDesign& d) noexcept
{
    // An unusable design leaves the running sections as they were.
    if (!usable(d))
        return;
    // Sections that come into use start from silence.
    for (int s = mRunning.count; s < d.count; ++s)
        mState[s] = {};
    // Sections beyond the new count keep their stale state but are not run; the loop above zeroes
    // them if they come back into use.
    std::copy_n(d.sections.begin(), d.count, mRunning.sections.begin());
    mRunning.count = d.count;
}

void SmoothedFilter::endGlide() noexcept
{
    mCurrent = mTarget;
    mRemaining = mSegmentLeft = 0;
    use(mTargetDesign);
}

void SmoothedFilter::startSegment() noexcept
{
    // Segments start at fixed distances from the start of the glide, so the
    // output does not depend on how the samples are split into blocks.
    mSegmentLeft = std::min(kGlideStride, mRemaining);
    // The final segment lands exactly on the target and its stored design, with no rounding drift.
    if (mSegmentLeft == mRemaining)
    {
        mCurrent = mTarget;
        use(mTargetDesign);
        return;
    }
    // With 128 samples left and a 32-sample segment, step = 0.25, so each parameter covers a
    // quarter of its remaining distance. Equal segments therefore give a linear path.
    const double step = static_cast<double>(mSegmentLeft) / static_cast<double>(mRemaining);
    for (std::size_t i = 0; i < kFilterParamCount; ++i)
        mCurrent[i] += (mTarget[i] - mCurrent[i]) * step;
    use(designFor(mCurrent));
}

void SmoothedFilter::process(double* samples, int n) noexcept
{
    if (n <= 0)
        return;
    // From here on, setParam glides instead of jumping.
    mPrimed = true;
    while (n > 0)
    {
        int chunk = n;
        if (mRemaining > 0)
        {
            if (mSegmentLeft == 0)
                startSegment();
            // Chunks end on segment boundaries, so redesigns fall at the same sample whatever the
            // block sizes.
            chunk = std::min(n, mSegmentLeft);
            mSegmentLeft -= chunk;
            mRemaining -= chunk;
        }
        runSections(samples, chunk);
        samples += chunk;
        n -= chunk;
    }
    // Flushing once per block keeps the inner loop free of checks.
    for (int s = 0; s < mRunning.count; ++s)
        mState[s] = {flushed(mState[s].w1), flushed(mState[s].w2)};
}

void SmoothedFilter::runSections(double* samples, int n) noexcept
{
    for (int s = 0; s < mRunning.count; ++s)
    {
        const BiquadSection c = mRunning.sections[s];
        double w1 = mState[s].w1;
        double w2 = mState[s].w2;
        for (int i = 0; i < n; ++i)
        {
            // Direct form II: w is the section's internal value, and w1 and w2 hold its last two
            // values.
            const double w = samples[i] - c.a1 * w1 - c.a2 * w2;
            samples[i] = c.b0 * w + c.b1 * w1 + c.b2 * w2;
            w2 = w1;
            w1 = w;
        }
        mState[s] = {w1, w2};
    }
}

void SmoothedFilter::reset() noexcept
{
    // With the state cleared, the filter is unprimed again until the next process call.
    mState.fill({});
    mPrimed = false;
    // With no history there is nothing to glide from.
    endGlide();
}

} // namespace fw
