#pragma once

#if defined(__SSE__) || defined(_M_X64) || defined(_M_AMD64)
#include <xmmintrin.h>
#define TOLVES_HAS_MXCSR 1
#endif

namespace fw
{

// Turns flush-to-zero and denormals-are-zero on for the calling thread for the
// lifetime of the object and restores the previous mode afterwards, so decaying
// filter states never reach the slow subnormal range. A no-op where the
// processor has no MXCSR register.
class ScopedFlushToZero
{
public:
#ifdef TOLVES_HAS_MXCSR
    ScopedFlushToZero() noexcept : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | kFlushToZero | kDenormalsAreZero); }
    ~ScopedFlushToZero() { _mm_setcsr(mSaved); }
#else
    ScopedFlushToZero() noexcept = default;
    ~ScopedFlushToZero() = default;
#endif
    ScopedFlushToZero(const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;

private:
#ifdef TOLVES_HAS_MXCSR
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x40;
    unsigned mSaved;
#endif
};

} // namespace fw
