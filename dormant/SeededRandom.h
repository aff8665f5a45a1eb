#pragma once

#include <cstdint>

// The renderer's linear congruential generator: state = (state * 1103515245 + 12345)
// modulo 2^31, values in [0, 1). Unsigned arithmetic keeps the product defined.
class SeededRandom
{
public:
    explicit SeededRandom(std::uint32_t seed) noexcept : mState(seed & kMask) {}

    double next() noexcept
    {
        mState = (mState * kMultiplier + kIncrement) & kMask;
        return static_cast<double>(mState) * kScale;
    }

    std::uint32_t state() const noexcept { return mState; }

private:
    static constexpr std::uint32_t kMultiplier = 1103515245u;
    static constexpr std::uint32_t kIncrement = 12345u;
    static constexpr std::uint32_t kMask = 0x7fffffffu;
    static constexpr double kScale = 1.0 / 2147483648.0;

    std::uint32_t mState;
};
