#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstddef>
#include <vector>

#include "framework/dsp/SampleGuard.h"

// The host's input channels as the engines see them: a NaN, an infinity or a finite
// sample so large that the oversampler's or the detector's arithmetic overflows on it
// would stay in the recursive filters and followers until the next reset, so such
// samples enter as 0 (fw::SampleGuard). A block within the bound is passed on as it is,
// uncopied; only a channel that holds a sample beyond it is copied, into a buffer sized
// at reset.
template <std::size_t Channels>
class FiniteInputs
{
public:
    // Sizes the copies for blocks of up to blockSize frames.
    void prepare(int blockSize)
    {
        for (std::vector<double>& copy : mCopies)
            if (copy.size() < static_cast<std::size_t>(blockSize > 0 ? blockSize : 0))
                copy.resize(static_cast<std::size_t>(blockSize));
    }

    // Channel c of the block (null stays null), with the samples the guard does not admit
    // as 0. A block longer than any prepared for grows the copy, as the mono copy does.
    const double* channel(std::size_t c, const double* input, std::size_t nFrames)
    {
        if (input == nullptr || c >= Channels || fw::SampleGuard::admitsAll(input, nFrames))
            return input;
        std::vector<double>& copy = mCopies[c];
        if (copy.size() < nFrames)
            copy.resize(nFrames);
        for (std::size_t i = 0; i < nFrames; ++i)
            copy[i] = fw::SampleGuard::admitted(input[i]);
        return copy.data();
    }

    // Whether every sample is finite (the output check of the meters). One pass of integer
    // operations without branches, which the compiler turns into vector code. A sample is
    // not finite when its exponent bits are all set; adding one to the lowest exponent bit
    // then carries into the top bit, and only then.
    static bool allFinite(const double* x, std::size_t n) noexcept
    {
        constexpr std::uint64_t kExponent = 0x7ff0'0000'0000'0000;
        constexpr std::uint64_t kExponentOne = 0x0010'0000'0000'0000;
        std::uint64_t carries = 0;
        for (std::size_t i = 0; i < n; ++i)
            carries |= (std::bit_cast<std::uint64_t>(x[i]) & kExponent) + kExponentOne;
        return (carries >> 63) == 0;
    }

private:
    std::array<std::vector<double>, Channels> mCopies;
};
