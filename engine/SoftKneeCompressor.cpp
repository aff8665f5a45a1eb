/*
 * Implements the setters and the gain law; each threshold or knee setter recomputes that
 * polarity's knee edges immediately, so computeGain can read them directly.
 */
#include "engine/SoftKneeCompressor.h"

#include <algorithm>
#include <cmath>

#include "engine/Decibels.h"

void SoftKneeCompressor::setRatio(double r) noexcept
{
    mRatio = r;
    // A ratio of 4 gives a slope of 0.75, so a level 4 dB over the threshold ends up 1 dB over.
    mSlope = 1.0 - 1.0 / r;
}

void SoftKneeCompressor::setPositiveThreshold(double dB) noexcept
{
    mPositive.thresholdDb = dB;
    mPositive.updateKnee();
}

void SoftKneeCompressor::setNegativeThreshold(double dB) noexcept
{
    mNegative.thresholdDb = dB;
    mNegative.updateKnee();
}

void SoftKneeCompressor::setPositiveKnee(double dB) noexcept
{
    mPositive.kneeDb = dB;
    mPositive.updateKnee();
}

void SoftKneeCompressor::setNegativeKnee(double dB) noexcept
{
    mNegative.kneeDb = dB;
    mNegative.updateKnee();
}

double SoftKneeCompressor::computeGain(double x) const noexcept
{
    const Polarity& p = x < 0.0 ? mNegative : mPositive;
    // The magnitude is clamped to the floor first, so a zero sample gives a finite level rather
    // than log(0).
    const double level = std::log(std::max(std::fabs(x), kSilenceFloor)) * kDbPerNeper;
    double gainDb = 0.0;
    if (p.kneeDb > 0.0 && level > p.kneeLowDb && level < p.kneeHighDb)
    {
        const double over = level - p.kneeLowDb;
        // The gain is quadratic inside the knee and 0 dB at its lower edge. With knee 6 and slope
        // 0.75, a level at the threshold (over = 3) gives -0.75*9/12 = -0.5625 dB.
        gainDb = -mSlope * over * over / (2.0 * p.kneeDb);
    }
    else if (level > p.thresholdDb)
    {
        // A zero knee or a level above the knee ends up here.
        gainDb = std::min((p.thresholdDb - level) * mSlope, 0.0);
    }
    return std::exp(kNepersPerDb * gainDb);
}

void SoftKneeCompressor::process(double* samples, int n) noexcept
{
    // Reset on each call, so getMinGain reflects only this block; with n of 0 it stays 1.
    mMinGain = 1.0;
    for (int i = 0; i < n; ++i)
    {
        const double v = samples[i] - mDcOffset;
        const double gain = computeGain(v);
        mMinGain = std::min(mMinGain, gain);
        samples[i] = gain * v;
    }
}
