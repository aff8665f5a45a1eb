#include "PluginFixture.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "support/AllocationCounter.h"

namespace
{
constexpr int kBlock = 512;
constexpr int kBlocks = 6;
constexpr std::size_t kBadBlock = 1;
constexpr std::size_t kBadFrame = 200;

// Bursts on both channels, so that the followers and the filters have state to keep.
std::vector<std::vector<double>> material()
{
    std::vector<std::vector<double>> x(2, std::vector<double>(static_cast<std::size_t>(kBlock) * kBlocks));
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < x[c].size(); ++i)
            x[c][i] = (i % 700 < 90 ? 0.9 : 0.15) * std::sin((0.05 + 0.04 * static_cast<double>(c)) * static_cast<double>(i));
    return x;
}

std::vector<std::vector<double>> render(TarvelTolvesKJ8& plugin, const std::vector<std::vector<double>>& input,
                                        int nOut)
{
    std::vector<std::vector<double>> output(2, std::vector<double>(input[0].size(), 0.0));
    for (std::size_t at = 0; at < input[0].size(); at += kBlock)
    {
        const double* in[2] = {input[0].data() + at, input[1].data() + at};
        double* out[2] = {output[0].data() + at, output[1].data() + at};
        AllocationCounter allocations;
        plugin.hostProcessBlock(in, out, kBlock);
        EXPECT_EQ(allocations.count(), 0u) << "block at " << at;
    }
    output.resize(static_cast<std::size_t>(nOut));
    return output;
}
} // namespace

using NonFiniteInputTest = PluginFixture;

// A NaN or an infinity from upstream enters the engines as 0: every output sample is what
// the same input with a 0 in its place gives, so the channel stays finite and nothing of
// the bad sample lingers in the followers, the filters or the dry path of mix and delta.
TEST_F(NonFiniteInputTest, ANonFiniteSampleEntersAsZeroInEveryLayout)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), kInf, -kInf})
        for (const auto& [nIn, nOut] : {std::pair{1, 1}, std::pair{1, 2}, std::pair{2, 2}})
            for (const bool delta : {false, true})
            {
                SCOPED_TRACE(testing::Message() << bad << ", " << nIn << "-" << nOut << (delta ? ", delta" : ""));
                const auto dirty = make(), clean = make();
                for (TarvelTolvesKJ8* plugin : {dirty.get(), clean.get()})
                {
                    start(*plugin, nIn, nOut, 48000.0, kBlock);
                    ASSERT_TRUE(plugin->loadPresetNamed("Heavy Smash"));
                    setFromUi(*plugin, kMix, 70.0);
                    setFromUi(*plugin, kDelta, delta ? 1.0 : 0.0);
                }
                std::vector<std::vector<double>> input = material();
                const std::size_t at = kBadBlock * kBlock + kBadFrame;
                input[0][at] = 0.0;
                input[1][at + 3] = 0.0;
                const auto want = render(*clean, input, nOut);
                input[0][at] = bad;
                input[1][at + 3] = bad; // the right input too, where it has one
                const auto got = render(*dirty, input, nOut);

                for (std::size_t c = 0; c < got.size(); ++c)
                    for (std::size_t i = 0; i < got[c].size(); ++i)
                    {
                        ASSERT_TRUE(std::isfinite(got[c][i])) << "channel " << c << ", frame " << i;
                        ASSERT_EQ(got[c][i], want[c][i]) << "channel " << c << ", frame " << i;
                    }
                EXPECT_TRUE(std::isfinite(dirty->meters().inL));
                EXPECT_TRUE(std::isfinite(dirty->meters().boost));
            }
}

// A burst of finite samples far beyond any audio overflowed the chain and left the
// channel NaN until the next reset. Beyond the guard's bound they enter as 0 too: the
// output is that of the same input with the burst as 0, whatever the preset; a burst at
// the bound itself enters as it is, and the chain stays finite on it.
TEST_F(NonFiniteInputTest, AHugeBurstEntersAsZeroAndOneAtTheBoundStaysFinite)
{
    constexpr double kBound = 0x1p100;
    constexpr std::size_t kBurst = 100;
    const double beyond = std::nextafter(kBound, INFINITY);
    for (const char* preset : {"Init", "Kick Tight", "Heavy Smash"})
        for (const auto& [nIn, nOut] : {std::pair{1, 1}, std::pair{1, 2}, std::pair{2, 2}})
            for (const double amplitude : {1e308, 1e306, beyond, kBound})
            {
                SCOPED_TRACE(testing::Message() << preset << ", " << nIn << "-" << nOut << ", " << amplitude);
                const auto dirty = make(), clean = make();
                for (TarvelTolvesKJ8* plugin : {dirty.get(), clean.get()})
                {
                    start(*plugin, nIn, nOut, 48000.0, kBlock);
                    ASSERT_TRUE(plugin->loadPresetNamed(preset));
                }
                // The burst (a square wave at the amplitude), then a sine at -6 dB.
                const auto length = static_cast<std::size_t>(kBlock) * kBlocks;
                std::vector<std::vector<double>> input(2, std::vector<double>(length));
                for (auto& channel : input)
                    for (std::size_t i = 0; i < channel.size(); ++i)
                        channel[i] = (i < kBurst ? 0.0 : 0.5) * std::sin(0.05 * static_cast<double>(i));
                const auto want = render(*clean, input, nOut);
                for (auto& channel : input)
                    for (std::size_t i = 0; i < kBurst; ++i)
                        channel[i] = std::copysign(amplitude, std::sin(0.3 * static_cast<double>(i) + 0.1));
                const auto got = render(*dirty, input, nOut);

                const bool admitted = amplitude <= kBound;
                bool differs = false;
                for (std::size_t c = 0; c < got.size(); ++c)
                    for (std::size_t i = 0; i < got[c].size(); ++i)
                    {
                        ASSERT_TRUE(std::isfinite(got[c][i])) << "channel " << c << ", frame " << i;
                        ASSERT_TRUE(admitted || got[c][i] == want[c][i]) << "channel " << c << ", frame " << i;
                        differs = differs || got[c][i] != want[c][i];
                    }
                EXPECT_EQ(differs, admitted);
                EXPECT_TRUE(std::isfinite(dirty->meters().outL));
                EXPECT_GT(dirty->meters().outL, 0.0f);
            }
}

TEST_F(NonFiniteInputTest, BypassPassesTheInputOnAsItIs)
{
    const auto plugin = make();
    start(*plugin, 2, 2, 48000.0, kBlock);
    plugin->setBypassed(true);
    std::vector<std::vector<double>> input = material();
    input[0][7] = std::numeric_limits<double>::quiet_NaN();
    const auto output = render(*plugin, input, 2);
    EXPECT_TRUE(std::isnan(output[0][7]));
    EXPECT_EQ(output[1], input[1]);
}

// The guard's scan at the edges of its bound and of the finite range, against a plain
// comparison of magnitudes; a block that holds a sample beyond it is copied with that
// sample, and only that one, as 0.
TEST(FiniteInputs, TheGuardAdmitsMagnitudesUpToItsBoundAndNoMore)
{
    constexpr double kBound = 0x1p100;
    constexpr double kMax = std::numeric_limits<double>::max();
    const double samples[] = {kBound, -kBound, std::nextafter(kBound, 0.0), std::nextafter(kBound, INFINITY),
                              std::nextafter(-kBound, -INFINITY), 1e308, -kMax, 0.0, -0.0,
                              std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                              -std::numeric_limits<double>::quiet_NaN()};
    for (const double x : samples)
    {
        SCOPED_TRACE(x);
        const bool within = std::fabs(x) <= 1.2676506002282294e30; // 2^100 written out
        for (std::size_t at = 0; at < 11; ++at)
        {
            std::vector<double> block(11, 0.5);
            block[at] = x;
            EXPECT_EQ(fw::SampleGuard::admitsAll(block.data(), block.size()), within);
            FiniteInputs<2> inputs;
            inputs.prepare(11);
            const double* seen = inputs.channel(0, block.data(), block.size());
            EXPECT_EQ(seen == block.data(), within);
            for (std::size_t i = 0; i < block.size(); ++i)
            {
                const std::uint64_t want = i == at && !within ? 0u : std::bit_cast<std::uint64_t>(block[i]);
                EXPECT_EQ(std::bit_cast<std::uint64_t>(seen[i]), want) << i;
            }
        }
    }
}

// The scan's bit test at the edges of the finite range, against std::isfinite.
TEST(FiniteInputs, TheScanTellsEveryFiniteSampleFromEveryOther)
{
    constexpr double kMax = std::numeric_limits<double>::max();
    const double samples[] = {0.0, -0.0, 1.0, -kMax, kMax, std::numeric_limits<double>::denorm_min(),
                              -std::numeric_limits<double>::min(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                              -std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::signaling_NaN()};
    for (const double x : samples)
    {
        SCOPED_TRACE(x);
        // At every position of a block long enough for the vector loop and its tail.
        for (std::size_t at = 0; at < 11; ++at)
        {
            std::vector<double> block(11, 0.5);
            block[at] = x;
            EXPECT_EQ(FiniteInputs<2>::allFinite(block.data(), block.size()), static_cast<bool>(std::isfinite(x)));
        }
    }
}
