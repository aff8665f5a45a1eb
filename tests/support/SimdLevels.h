#pragma once

#include <vector>

#include "framework/dsp/SimdLevel.h"

// The instruction-set levels of the DSP kernels that this processor runs, lowest
// first, and a scope that caps the level in use, for tests that compare the paths.
namespace simd
{

inline std::vector<fw::SimdLevel> availableLevels()
{
    std::vector<fw::SimdLevel> levels = {fw::SimdLevel::Baseline};
    if (fw::detectedSimdLevel() >= fw::SimdLevel::Avx2Fma)
        levels.push_back(fw::SimdLevel::Avx2Fma);
    return levels;
}

class ScopedLevel
{
public:
    explicit ScopedLevel(fw::SimdLevel level) : mPrevious(fw::simdLevel()) { fw::capSimdLevel(level); }
    ~ScopedLevel() { fw::capSimdLevel(mPrevious); }
    ScopedLevel(const ScopedLevel&) = delete;
    ScopedLevel& operator=(const ScopedLevel&) = delete;

private:
    fw::SimdLevel mPrevious;
};

} // namespace simd
