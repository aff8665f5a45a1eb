#include "dormant/DelayLine.h"

#include <algorithm>

void DelayLine::setSampleRate(double rate, double capacityMilliseconds)
{
    sampleRate = static_cast<int>(rate);
    lowPassOn = lowPassUsable(lowPassHz);
    highPassOn = highPassHz > 0.0;
    capacityMs = capacityMilliseconds;
    const double samples = std::round(rate * capacityMilliseconds / 1000.0);
    buffer.resize(samples > 0.0 ? static_cast<std::size_t>(samples) : 0);
    position = 0;
    fill = 0;
}

void DelayLine::setPeriodMs(double periodMs) noexcept
{
    delayMs = periodMs;
    const double samples = std::round(static_cast<double>(sampleRate) * (periodMs / 1000.0));
    // Clamped as a double first: a huge room's period does not fit an int.
    const double longest = std::max(1.0, static_cast<double>(length() - 1));
    delaySamples = static_cast<int>(std::clamp(std::isnan(samples) ? 1.0 : samples, 1.0, longest));
    countdown = delaySamples;
}

void DelayLine::readInterpolated(double delaySeconds, double* out, int count) const noexcept
{
    if (out == nullptr || count <= 0)
        return;
    if (buffer.empty())
    {
        std::fill(out, out + count, 0.0);
        return;
    }
    const int n = length();
    const double len = static_cast<double>(n);
    // Clamped before the arithmetic, so that the lag is a finite number of samples.
    const double rate = sampleRate > 0 ? sampleRate : 0.0;
    const double delay = std::isfinite(delaySeconds) && delaySeconds > 0.0 ? delaySeconds : 0.0;
    const double lag = rate > 0.0 ? std::min(delay, kLongestLagSamples / rate) * rate : 0.0;
    double start = static_cast<double>(position - count) - lag;
    if (start < 0.0 || start >= len)
    {
        start = std::fmod(start, len);
        if (start < 0.0)
            start += len;
    }
    if (start >= len) // fmod of a tiny negative value plus the length rounds up to it
        start = 0.0;
    int index = static_cast<int>(start);
    const double frac = start - index;

    // The read position moves by whole samples, so the fraction stays the same and
    // every stretch up to the end of the buffer is one plain loop.
    int k = 0;
    while (k < count)
    {
        const int run = std::min(count - k, n - 1 - index);
        const double* b = buffer.data() + index;
        double* o = out + k;
        for (int j = 0; j < run; ++j)
        {
            const double v = b[j] + frac * (b[j + 1] - b[j]);
            o[j] = std::isfinite(v) ? v : 0.0;
        }
        k += run;
        index += run;
        if (k < count)
        {
            const double last = buffer.back();
            const double v = last + frac * (buffer.front() - last);
            out[k++] = std::isfinite(v) ? v : 0.0;
            index = 0;
        }
    }
}
