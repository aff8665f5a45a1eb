#pragma once

#include "dormant/OnePoleFilter.h"
#include "framework/dsp/SampleGuard.h"

#include <cmath>
#include <cstddef>
#include <vector>

// A delay memory with an optional low-pass and high-pass on its output: a mode line
// of the room network, or an input history of the reflection playback.
struct DelayLine
{
    std::vector<double> buffer;
    int position = 0; // where the next sample is written
    int fill = 0;     // samples written since the last clear, at most the buffer length
    int sampleRate = kDefaultSampleRate;
    double delayMs = kDefaultDelayMs;
    double capacityMs = 0.0;
    int delaySamples = 1;
    int countdown = 1;
    double lowPassHz = 0.0;
    double highPassHz = 0.0;
    bool lowPassOn = false;
    bool highPassOn = false;
    OnePoleFilter lowPass;
    OnePoleFilter highPass;

    static constexpr int kDefaultSampleRate = 44100;
    static constexpr double kDefaultDelayMs = 10.0;
    // A low-pass is only used below this fraction of the rate: a one-pole designed
    // nearer to Nyquist does no filtering worth its cost.
    static constexpr double kLowPassLimit = 0.49;
    // 2^52 samples: beyond this a read position has no fraction left, and the product of
    // a delay and the rate could overflow.
    static constexpr double kLongestLagSamples = 0x1p52;

    // Sets the rate (its whole part) and sizes the buffer for capacityMs at that rate
    // (samples kept, new ones zero), recomputes which filters are on and rewinds
    // position and fill.
    void setSampleRate(double rate, double capacityMilliseconds);
    bool lowPassUsable(double hz) const noexcept { return hz > 0.0 && hz < kLowPassLimit * sampleRate; }
    int length() const noexcept { return static_cast<int>(buffer.size()); }

    // Tunes the line to a period; the delay in samples stays within 1 .. length - 1.
    void setPeriodMs(double periodMs) noexcept;

    // Appends one sample; a value that is not finite or is beyond any audio
    // (fw::SampleGuard) is stored as 0.
    void write(double value) noexcept
    {
        if (buffer.empty())
            return;
        buffer[static_cast<std::size_t>(position)] = fw::SampleGuard::admitted(value);
        if (++position == length())
            position = 0;
        if (fill < length())
            ++fill;
    }

    // One step of a mode line: the filtered output delaySamples back, then the input
    // is written. Until that much has been written since the last clear it gives 0.
    double step(double input) noexcept
    {
        double y = 0.0;
        if (fill >= delaySamples)
        {
            const int at = position - delaySamples;
            y = buffer[static_cast<std::size_t>(at < 0 ? at + length() : at)];
        }
        if (lowPassOn)
            y = lowPass.process(y);
        if (highPassOn)
            y = highPass.process(y);
        write(input);
        if (--countdown <= 0)
            countdown = delaySamples;
        return y;
    }

    // Reads count samples delaySeconds behind the last count written, interpolating
    // linearly between samples; delays longer than the buffer wrap around it. A delay
    // that is negative or not finite reads without delay; one of more than
    // kLongestLagSamples is read as that many.
    void readInterpolated(double delaySeconds, double* out, int count) const noexcept;
};
