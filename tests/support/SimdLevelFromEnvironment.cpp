// Linked into every test binary: TOLVES_TEST_SIMD_LEVEL=baseline caps the DSP kernels
// at plain x86-64 for the whole run, so that ctest runs the same tests on each path
// the processor has (tests/CMakeLists.txt registers the capped runs).
#include <cstdlib>
#include <string_view>

#include "framework/dsp/SimdLevel.h"

namespace
{
const bool gCapped = [] {
    const char* level = std::getenv("TOLVES_TEST_SIMD_LEVEL");
    if (level != nullptr && std::string_view(level) == "baseline")
    {
        fw::capSimdLevel(fw::SimdLevel::Baseline);
        return true;
    }
    return false;
}();
} // namespace
