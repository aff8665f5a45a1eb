/*
 * Checks that fw::OversamplerPair runs two fw::Oversampler objects together and gives each channel
 * what that oversampler alone would give, on every SIMD level and factor. The function it calls
 * receives both channels' upsampled samples in one buffer of twice the chunk length. A second test
 * covers when the pair refuses two oversamplers and that running it allocates nothing.
 */
#include "framework/dsp/OversamplerPair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "support/AllocationCounter.h"
#include "support/SimdLevels.h"

namespace
{
// Two different signals: noise bursts on one channel, a chirp on the other.
std::vector<double> channel(int which, std::size_t n)
{
    // The seeds differ per channel, so the two inputs never match; channel 0 is noise for 300 of
    // every 900 samples, channel 1 a sine whose phase grows with i squared.
    std::mt19937 random(static_cast<unsigned>(3 + which));
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = which == 0 ? (i % 900 < 300 ? noise(random) : 0.0)
                          : 0.8 * std::sin(1e-5 * static_cast<double>(i * i));
    return x;
}

// A memoryless curve, so the downsampled result shows which samples reached it.
double shape(double x) { return x * std::fabs(x) + 0.25 * x; }

// setFactor comes before reset, and the reset size is the longest chunk the oversampler processes
// at once, which the pair checks against.
void configure(fw::Oversampler& os, int factor, int maxBlock)
{
    os.setFactor(factor);
    os.reset(maxBlock);
}

// Within rounding of a fused multiply-add, exact at the baseline level.
void expectAgree(fw::SimdLevel level, const std::vector<double>& got, const std::vector<double>& want,
                 const char* what)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
    {
        if (level == fw::SimdLevel::Baseline)
            ASSERT_EQ(got[i], want[i]) << what << " at " << i;
        else
            ASSERT_NEAR(got[i], want[i], 1e-12) << what << " at " << i;
    }
}
} // namespace

// The pair equals each channel through its own oversampler, for every factor, on
// random block sizes longer and shorter than the chunk, in place, and with the
// channels' own processBlock taking turns with the pair on the same oversamplers.
TEST(OversamplerPair, EachChannelGetsWhatItsOwnOversamplerGives)
{
    constexpr std::size_t kFrames = 6000;
    const auto inL = channel(0, kFrames), inR = channel(1, kFrames);
    for (const fw::SimdLevel level : simd::availableLevels())
        for (const int factor : {1, 2, 4, 8})
        {
            SCOPED_TRACE(testing::Message() << fw::simdLevelName(level) << ", factor " << factor);
            const simd::ScopedLevel scoped(level);
            fw::Oversampler refL, refR, left, right;
            for (fw::Oversampler* os : {&refL, &refR, &left, &right})
                configure(*os, factor, 256);
            fw::OversamplerPair pair;
            pair.reset(256);
            ASSERT_TRUE(pair.canRun(left, right));

            std::vector<double> wantL(kFrames), wantR(kFrames);
            std::vector<double> gotL = inL, gotR = inR; // processed in place
            std::mt19937 random(5);
            std::uniform_int_distribution<int> size(1, 700);
            // shape works sample by sample, so the same curve gives matching results whatever the
            // order of the two channels inside the pair's buffer.
            const auto perChannel = [](const double* up, double* upOut, int n) {
                for (int i = 0; i < n; ++i)
                    upOut[i] = shape(up[i]);
            };
            int nUpSeen = 0;
            for (std::size_t done = 0, b = 0; done < kFrames; ++b)
            {
                const int n = std::min(size(random), static_cast<int>(kFrames - done));
                refL.processBlock(inL.data() + done, wantL.data() + done, n, perChannel);
                refR.processBlock(inR.data() + done, wantR.data() + done, n, perChannel);
                // Every third block runs each channel through its own oversampler, so the pair
                // must leave the filter state where each oversampler's own processBlock continues
                // from it.
                if (b % 3 == 2)
                {
                    left.processBlock(gotL.data() + done, gotL.data() + done, n, perChannel);
                    right.processBlock(gotR.data() + done, gotR.data() + done, n, perChannel);
                }
                else
                {
                    // Input and output pointers are the same, so each chunk has to be read before
                    // it is written over.
                    pair.processBlock(left, right, gotL.data() + done, gotR.data() + done, gotL.data() + done,
                                      gotR.data() + done, n, [&](const double* up, double* upOut, int nUp) {
                                          nUpSeen = std::max(nUpSeen, nUp);
                                          for (int i = 0; i < 2 * nUp; ++i)
                                              upOut[i] = shape(up[i]);
                                      });
                }
                done += static_cast<std::size_t>(n);
            }
            // Blocks of up to 700 frames are longer than 256, so at least one full chunk occurs,
            // and no chunk may be longer.
            EXPECT_EQ(nUpSeen, 256 * factor) << "one call per chunk of the reset size";
            expectAgree(level, gotL, wantL, "left");
            expectAgree(level, gotR, wantR, "right");
        }
}

TEST(OversamplerPair, RunsOnlyWhatItCanRunInLockstepAndAllocatesNothing)
{
    fw::Oversampler a, b;
    configure(a, 8, 512);
    configure(b, 4, 512);
    fw::OversamplerPair pair;
    pair.reset(512);
    // canRun needs equal factors, equal chunk lengths and a pair whose buffers hold that chunk.
    EXPECT_FALSE(pair.canRun(a, b)) << "different factors";
    configure(b, 8, 256);
    EXPECT_FALSE(pair.canRun(a, b)) << "different chunks";
    configure(b, 8, 512);
    EXPECT_TRUE(pair.canRun(a, b));
    pair.reset(128);
    EXPECT_FALSE(pair.canRun(a, b)) << "chunks longer than the pair's buffers";

    pair.reset(512);
    std::vector<double> l(1500, 0.1), r(1500, -0.2);
    // The level list is fetched before the counter starts, so only allocations made inside
    // processBlock are counted.
    const auto levels = simd::availableLevels();
    AllocationCounter allocations;
    for (const fw::SimdLevel level : levels)
    {
        const simd::ScopedLevel scoped(level);
        pair.processBlock(a, b, l.data(), r.data(), l.data(), r.data(), 1500,
                          [](const double* up, double* upOut, int nUp) { std::copy(up, up + 2 * nUp, upOut); });
    }
    EXPECT_EQ(allocations.count(), 0u);
}
