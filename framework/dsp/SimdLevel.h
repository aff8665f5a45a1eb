#pragma once

namespace fw
{

// Instruction sets the DSP kernels are built for. One binary carries every
// kernel and picks, at run time, the widest one the processor can run:
// Baseline is plain x86-64 (SSE2); Avx2Fma adds four-lane vectors and fused
// multiply-add.
enum class SimdLevel
{
    Baseline = 0,
    Avx2Fma = 1,
};

// The widest level this processor runs.
SimdLevel detectedSimdLevel() noexcept;

// The level the kernels use: the detected one, or lower where it was capped.
SimdLevel simdLevel() noexcept;

// Caps the level in use at `level` (never above the detected one), for tests and
// benchmarks that compare the paths. Takes effect at the next block.
void capSimdLevel(SimdLevel level) noexcept;

const char* simdLevelName(SimdLevel level) noexcept;

} // namespace fw
