#pragma once

#include <cstddef>

// The levels of one channel, gathered chunk by chunk as a render streams: peak and RMS of
// the finite samples, how many samples were not finite (NaN or infinite), and how many
// lie beyond full scale, where an integer file format clips them.
class ChannelLevel
{
public:
    void add(const double* x, int n);

    double peak() const noexcept { return mPeak; }
    double rms() const noexcept;
    // Peak to RMS in dB; 0 when the channel is silent.
    double crestFactorDb() const noexcept;
    std::size_t samples() const noexcept { return mSamples; }
    std::size_t nonFinite() const noexcept { return mNonFinite; }
    std::size_t beyondFullScale() const noexcept { return mBeyondFullScale; }

private:
    double mPeak = 0.0, mSumOfSquares = 0.0;
    double mScaledSumOfSquares = 0.0; // of the samples too large to square as they are
    std::size_t mSamples = 0, mNonFinite = 0, mBeyondFullScale = 0;
};
