#pragma once

#include <algorithm>
#include <cmath>

#include "engine/Clipper.h"

// Saturation of the processed signal in three characters: 0 "Clean" (tanh through
// the clipper), 1 "Warm" (error function), 2 "Dirty" (asymmetric hard clamp).
class TolveDrive
{
public:
    static constexpr int kClean = 0;
    static constexpr int kWarm = 1;
    static constexpr int kDirty = 2;
    static constexpr double kDirtyCeiling = 0.7;
    static constexpr double kDirtyFloor = -0.9;

    TolveDrive();

    double process(double x) noexcept
    {
        switch (curve)
        {
        case kClean:
            return clipper.processSample(x);
        case kWarm:
            return std::erf(x);
        case kDirty:
            return dirty(x);
        default:
            return x;
        }
    }

    // process over n samples in place, with the choice of curve made once.
    void processBlock(double* x, int n) noexcept;

    int curve = kClean; // the engine keeps it within 0 .. 2
    Clipper clipper;

private:
    static double dirty(double x) noexcept { return x > kDirtyCeiling ? kDirtyCeiling : std::max(x, kDirtyFloor); }
};
