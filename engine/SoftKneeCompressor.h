#pragma once

// Static soft-knee gain computer with separate thresholds and knee widths for
// positive and negative samples and one shared ratio. It removes a tiny constant
// offset from what it processes and remembers the smallest gain of the last block.
class SoftKneeCompressor
{
public:
    void setRatio(double r) noexcept;
    void setPositiveThreshold(double dB) noexcept;
    void setNegativeThreshold(double dB) noexcept;
    void setPositiveKnee(double dB) noexcept;
    void setNegativeKnee(double dB) noexcept;

    // Removes the offset from every sample and applies the gain law, in place.
    void process(double* samples, int n) noexcept;

    // The linear gain of the law for one value, without the offset or the meter.
    double computeGain(double x) const noexcept;

    double getMinGain() const noexcept { return mMinGain; }

private:
    struct Polarity
    {
        double thresholdDb = 0.0;
        double kneeDb = 6.0;
        double kneeLowDb = -3.0;
        double kneeHighDb = 3.0;

        void updateKnee() noexcept
        {
            kneeLowDb = thresholdDb - kneeDb / 2.0;
            kneeHighDb = thresholdDb + kneeDb / 2.0;
        }
    };

    static constexpr double kSilenceFloor = 1e-9; // -180 dB

    Polarity mPositive;
    Polarity mNegative;
    double mRatio = 1.0;
    double mSlope = 1.0; // 1 - 1 / ratio once a ratio is set
    double mMinGain = 1.0;
    double mDcOffset = 1e-10;
};
