/*
 * Checks fw::Oversampler by passing the upsampled signal through callbacks that copy, capture or
 * replace it: factor 1 passes samples unchanged, the pass band up to 20 kHz stays flat, images and
 * content above the audio band end up at least 90 dB down, long blocks run in chunks of the reset
 * size without allocating, and the callback sees factor times the host samples.
 */
#include "framework/dsp/Oversampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "support/AllocationCounter.h"
#include "support/Signals.h"

namespace
{
constexpr double kHostRate = 44100.0;

// With a copying function the output differs from the input only through the up- and downsampling
// filters.
std::vector<double> roundTrip(fw::Oversampler& os, const std::vector<double>& in)
{
    std::vector<double> out(in.size());
    os.processBlock(in.data(), out.data(), static_cast<int>(in.size()),
                    [](const double* up, double* upOut, int n) { std::copy(up, up + n, upOut); });
    return out;
}
} // namespace

TEST(Oversampler, FactorOnePassesTheBlockToTheFunctionUnchanged)
{
    fw::Oversampler os;
    // A new oversampler starts at factor 1.
    ASSERT_EQ(os.factor(), 1);
    const auto in = signals::sine(1000.0, kHostRate, 300);
    EXPECT_EQ(roundTrip(os, in), in);
}

TEST(Oversampler, PassBandIsFlatWithinATenthOfADecibelTo20kHz)
{
    for (const int factor : {2, 4, 8})
        for (const double f : {50.0, 1000.0, 10000.0, 16000.0, 18000.0, 19000.0, 20000.0})
        {
            fw::Oversampler os;
            os.setFactor(factor);
            os.reset(4096);
            const auto in = signals::sine(f, kHostRate, 16384);
            const auto out = roundTrip(os, in);
            // Both amplitudes are measured from sample 4096 to 16384, leaving the first 4096
            // samples out of the comparison.
            const double gainDb = signals::db(signals::amplitudeAt(out, f, kHostRate, 4096, 16384) /
                                              signals::amplitudeAt(in, f, kHostRate, 4096, 16384));
            EXPECT_NEAR(gainDb, 0.0, 0.1) << "factor " << factor << " at " << f << " Hz";
        }
}

TEST(Oversampler, ImagesOfTheAudioBandAreRejectedOnUpsampling)
{
    // A 20 kHz tone upsampled 8x must not leave its images (44.1k - 20k, 44.1k + 20k, ...)
    // in the oversampled signal.
    fw::Oversampler os;
    os.setFactor(8);
    os.reset(2048);
    const double f = 20000.0, upRate = 8 * kHostRate;
    const auto in = signals::sine(f, kHostRate, 8192);
    std::vector<double> captured;
    std::vector<double> out(in.size());
    os.processBlock(in.data(), out.data(), static_cast<int>(in.size()), [&](const double* up, double* upOut, int n) {
        captured.insert(captured.end(), up, up + n);
        std::copy(up, up + n, upOut);
    });
    // The first quarter of the captured upsampled signal is skipped, and every image is measured
    // relative to the 20 kHz tone over the same range.
    const std::size_t begin = captured.size() / 4, end = captured.size();
    const double signal = signals::amplitudeAt(captured, f, upRate, begin, end);
    for (const double image : {kHostRate - f, kHostRate + f, 2 * kHostRate - f, 4 * kHostRate - f})
        EXPECT_LT(signals::db(signals::amplitudeAt(captured, image, upRate, begin, end) / signal), -90.0)
            << "image at " << image << " Hz";
}

TEST(Oversampler, ContentAboveTheAudioBandIsRejectedOnDownsampling)
{
    // Tones made inside the oversampled domain at frequencies that would fold into
    // the audio band must come out at least 90 dB down.
    for (const int factor : {2, 4, 8})
    {
        const double upRate = factor * kHostRate;
        // Frequencies start at 24100 Hz, which folds onto 20 kHz at the host rate, and step by
        // 5000 Hz up to half the oversampled rate; for factor 2 that is 24100, 29100, 34100 and
        // 39100 Hz.
        for (double f = kHostRate - 20000.0; f < upRate / 2; f += 5000.0)
        {
            fw::Oversampler os;
            os.setFactor(factor);
            os.reset(4096);
            const auto tone = signals::sine(f, upRate, 8192 * static_cast<std::size_t>(factor));
            std::size_t at = 0;
            std::vector<double> in(8192, 0.0), out(8192);
            // The input is silent, so anything in the output comes from the tone written into the
            // upsampled buffer, taken in order across the calls.
            os.processBlock(in.data(), out.data(), 8192, [&](const double*, double* upOut, int n) {
                std::copy(tone.begin() + static_cast<long>(at), tone.begin() + static_cast<long>(at + n), upOut);
                at += static_cast<std::size_t>(n);
            });
            double peak = 0.0;
            for (std::size_t i = 2048; i < out.size(); ++i)
                peak = std::max(peak, std::abs(out[i]));
            EXPECT_LT(signals::db(peak), -90.0) << "factor " << factor << ", tone at " << f << " Hz";
        }
    }
}

TEST(Oversampler, LongBlocksRunInChunksWithoutAllocatingAndMatchShortOnes)
{
    fw::Oversampler chunked, reference;
    for (auto* os : {&chunked, &reference})
    {
        os->setFactor(8);
        os->reset(64);
    }
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 0.3);
    std::vector<double> in(1000);
    for (auto& v : in)
        v = noise(rng);

    std::vector<double> longOut(in.size()), shortOut(in.size());
    int calls = 0;
    {
        AllocationCounter allocations;
        // At factor 8 and a reset size of 64 each call gets at most 512 upsampled samples.
        chunked.processBlock(in.data(), longOut.data(), 1000, [&](const double* up, double* upOut, int n) {
            ++calls;
            EXPECT_LE(n, 64 * 8);
            std::copy(up, up + n, upOut);
        });
        EXPECT_EQ(allocations.count(), 0u);
    }
    EXPECT_EQ(calls, 16); // 15 full chunks of 64 and one of 40
    // The reference runs the same input in blocks of 17, the last one 14 long, so equal outputs
    // show that the chunk boundaries do not change the result.
    for (int i = 0; i < 1000; i += 17)
    {
        const int n = std::min(17, 1000 - i);
        reference.processBlock(in.data() + i, shortOut.data() + i, n,
                               [](const double* up, double* upOut, int m) { std::copy(up, up + m, upOut); });
    }
    EXPECT_EQ(longOut, shortOut);
}

TEST(Oversampler, FunctionReceivesFactorTimesTheHostSamples)
{
    for (const int factor : {1, 2, 4, 8})
    {
        fw::Oversampler os;
        // Only setFactor is called here, with no reset, before a 100-frame block.
        os.setFactor(factor);
        std::vector<double> in(100, 0.0), out(100);
        int seen = 0;
        os.processBlock(in.data(), out.data(), 100, [&](const double*, double* upOut, int n) {
            seen += n;
            std::fill(upOut, upOut + n, 0.0);
        });
        EXPECT_EQ(seen, 100 * factor);
    }
}
