#pragma once

#include <algorithm>
#include <cmath>

#include "framework/dsp/Biquad.h"

// Single-sample clipper: input gain, one of five curves, optional +3 dB / -3 dB
// high shelves around the curve, and meters of the input peak and of the
// smallest ratio of output to input.
class Clipper
{
public:
    static constexpr int kHardClip = 0;
    static constexpr int kTanh = 1;
    static constexpr int kSine = 2;
    static constexpr int kAlgebraic = 3;
    static constexpr int kErf = 4;

    Clipper() = default;

    // Designs both emphasis shelves for this rate; their state carries on.
    void setSampleRate(int sampleRate) noexcept;
    void setGain(double dB) noexcept;
    void setNumChans(int n) noexcept { mChannels = n; }
    void setClipFunc(int f) noexcept { mClipFunc = f; }
    void enablePreEmphDeEmph(bool on) noexcept { mEmphasisOn = on; }

    double processSample(double x) noexcept
    {
        x *= mGain;
        mInputPeak = std::max(mInputPeak, std::fabs(x));
        double v = mEmphasisOn ? mPreEmphasis.process(x) : x;
        v = curve(v);
        if (mEmphasisOn)
            v = mDeEmphasis.process(v);
        if (x != 0.0)
            mMinGainRatio = std::min(mMinGainRatio, std::fabs(v / x));
        return v;
    }

    // processSample over n samples in place, the tanh curve computed for the block at once.
    void processBlock(double* x, int n) noexcept;

    // Resets the meters, then clips n samples of each channel buffer in place.
    void process(double** buffers, int n) noexcept;

    double getGainReductionDb() const noexcept;
    double getInputLevelDb() const noexcept;

    double gain() const noexcept { return mGain; }
    int numChans() const noexcept { return mChannels; }

private:
    double curve(double v) const noexcept
    {
        switch (mClipFunc)
        {
        case kHardClip:
            return std::min(std::max(v, -1.0), 1.0);
        case kTanh:
            return std::tanh(v);
        case kSine:
            return std::sin(v);
        case kAlgebraic:
            return v / std::sqrt(1.0 + v * v);
        case kErf:
            return std::erf(v);
        default:
            return v;
        }
    }

    static constexpr double kEmphasisHz = 4500.0;
    static constexpr double kEmphasisDb = 3.0;
    static constexpr double kEmphasisSlope = 0.7;

    double mGain = 1.0;
    double mMinGainRatio = 1.0;
    int mChannels = 1;
    double mInputPeak = 0.0;
    bool mEmphasisOn = false;
    int mClipFunc = kTanh; // owners set their own; the drive uses tanh
    fw::Biquad mPreEmphasis;
    fw::Biquad mDeEmphasis;
};
