#pragma once

#include <algorithm>
#include <cmath>

// The boost meter's peak hold: a change of larger or equal magnitude replaces the held
// value at once; otherwise it falls by 0.1 dB per block towards 0, keeping its sign, and
// a value of 0.01 dB or less stays where it is.
struct BoostMeter
{
    static constexpr float kDecayDb = 0.1f;
    static constexpr float kHoldFloorDb = 0.01f;

    static float next(float held, float blockChange) noexcept
    {
        if (std::abs(blockChange) >= std::abs(held))
            return blockChange;
        if (std::abs(held) > kHoldFloorDb)
            return std::copysign(std::max(std::abs(held) - kDecayDb, 0.0f), held);
        return held;
    }
};
