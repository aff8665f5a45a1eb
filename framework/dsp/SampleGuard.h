#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace fw
{

// What a signal processor lets in. A sample that is not finite, or whose magnitude is
// so far beyond any audio that a filter's arithmetic could overflow on it, would stay in
// the processor's recursive state until the next reset: such a sample enters as 0.
// Everything within the bound is passed on bit for bit.
struct SampleGuard
{
    // 2^100, about 1.3e30: some 600 dB above full scale, yet squaring it, or a gain of
    // several hundred dB, stays far from the largest double.
    static constexpr double kMaxMagnitude = 0x1p100;

    // False for a NaN, whose comparisons all fail.
    static constexpr bool admits(double x) noexcept { return x <= kMaxMagnitude && x >= -kMaxMagnitude; }

    // x, or 0 when it is not finite or beyond the bound.
    static constexpr double admitted(double x) noexcept { return admits(x) ? x : 0.0; }

    // One pass of integer operations without branches, which the compiler turns into
    // vector code. The magnitude bits of a double order as its magnitude does, NaNs
    // and infinities above every finite value; adding the distance from the bound to the
    // largest magnitude carries into the top bit exactly when the bound is exceeded.
    static bool admitsAll(const double* x, std::size_t n) noexcept
    {
        constexpr std::uint64_t kMagnitude = 0x7fff'ffff'ffff'ffff;
        constexpr std::uint64_t kAboveBound = kMagnitude - std::bit_cast<std::uint64_t>(kMaxMagnitude);
        std::uint64_t carries = 0;
        for (std::size_t i = 0; i < n; ++i)
            carries |= (std::bit_cast<std::uint64_t>(x[i]) & kMagnitude) + kAboveBound;
        return (carries >> 63) == 0;
    }

    // Replaces, in place, every sample that is not admitted by 0; a block that is all
    // admitted is only scanned.
    static void admitInPlace(double* x, std::size_t n) noexcept
    {
        if (admitsAll(x, n))
            return;
        for (std::size_t i = 0; i < n; ++i)
            x[i] = admitted(x[i]);
    }

    // Sample rates a processor takes: what it can size its buffers for. Beyond this a
    // rate is refused, never converted.
    static constexpr double kMaxSampleRate = 768000.0;

    static constexpr bool acceptsRate(double rate) noexcept { return rate > 0.0 && rate <= kMaxSampleRate; }
};

} // namespace fw
