/*
 * Works out once, on first use, whether the processor runs AVX2 with FMA, and caches the answer in
 * an atomic. The kernels then use the lower of that level and a cap that can be changed at run
 * time.
 */
#include "framework/dsp/SimdLevel.h"

#include <algorithm>
#include <atomic>

namespace fw
{
namespace
{
constexpr int kUnknown = -1;

// Constant-initialised, so reading them takes no guard on the audio thread.
std::atomic<int> gDetected{kUnknown};
std::atomic<int> gCap{static_cast<int>(SimdLevel::Avx2Fma)};

// Only x86-64 builds with GCC or Clang probe the processor; every other build reports Baseline.
SimdLevel detect() noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return SimdLevel::Avx2Fma;
#endif
    return SimdLevel::Baseline;
}
} // namespace

SimdLevel detectedSimdLevel() noexcept
{
    int level = gDetected.load(std::memory_order_relaxed);
    // Threads racing here each detect and store the same value, so relaxed ordering is enough.
    if (level == kUnknown)
    {
        level = static_cast<int>(detect());
        gDetected.store(level, std::memory_order_relaxed);
    }
    return static_cast<SimdLevel>(level);
}

SimdLevel simdLevel() noexcept
{
    const int detected = static_cast<int>(detectedSimdLevel());
    // The enum values are ordered, so the minimum keeps a cap above the detected level from having
    // any effect.
    return static_cast<SimdLevel>(std::min(detected, gCap.load(std::memory_order_relaxed)));
}

void capSimdLevel(SimdLevel level) noexcept
{
    gCap.store(static_cast<int>(level), std::memory_order_relaxed);
}

const char* simdLevelName(SimdLevel level) noexcept
{
    return level == SimdLevel::Avx2Fma ? "avx2-fma" : "baseline";
}

} // namespace fw
