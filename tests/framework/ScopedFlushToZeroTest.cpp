/*
 * Checks that a live ScopedFlushToZero makes a subnormal product, and a subnormal operand, read as
 * zero, and that gradual underflow returns once it leaves scope. Without MXCSR the test is
 * skipped.
 */
#include "framework/dsp/ScopedFlushToZero.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ScopedFlushToZero, FlushesSubnormalsInsideAndRestoresTheModeAfter)
{
#ifdef TOLVES_HAS_MXCSR
    volatile double tiny = 1e-300;
    volatile double scale = 1e-10;
    const auto product = [&] { return tiny * scale; }; // 1e-310: subnormal
    EXPECT_EQ(std::fpclassify(product()), FP_SUBNORMAL);
    {
        fw::ScopedFlushToZero flushToZero;
        EXPECT_EQ(product(), 0.0);
        volatile double subnormal = 1e-310;
        EXPECT_EQ(subnormal * 1.0, 0.0); // read as zero
    }
    EXPECT_EQ(std::fpclassify(product()), FP_SUBNORMAL);
#else
    GTEST_SKIP() << "no MXCSR on this processor";
#endif
}
