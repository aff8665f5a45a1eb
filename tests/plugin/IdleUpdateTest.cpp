// What each idle tick sends the open page: bypass changes, the waveform and the meters.
#include "PluginFixture.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/MessageTags.h"
#include "support/PageMessages.h"
#include "support/PageScripts.h"

namespace
{
// One host block for start() and for every hostProcessBlock call, so 20 blocks in process() are 20
// × 512 = 10240 samples per channel.
constexpr int kBlock = 512;
// Each waveform point is two floats (input, gain in dB), so a decoded waveform is 2 × 10000 =
// 20000 floats.
constexpr std::size_t kPoints = 10000;
// 100,000,000 ns is 100 ms. The silence test sets the clock exactly at this offset from the last
// processed block, then one nanosecond past it, to pin which side of the threshold starts the
// silent fill.
constexpr std::int64_t kSilenceAfterNs = 100'000'000;

class IdleUpdateTest : public PluginFixture
{
protected:
    // Starts the plugin at 2 in, 2 out, 44100 Hz, then attaches the view and sends the ready
    // message. The final clear drops whatever that handshake produced, so each test sees only its
    // own scripts.
    void SetUp() override
    {
        plugin->setDiagnosticSink({});
        start(*plugin, 2, 2, 44100.0, kBlock);
        plugin->attachWebView(view);
        plugin->OnPageMessage(pagemessages::kJsReady);
        view.clear();
    }

    // Steady levels on the two channels for a number of blocks.
    void process(double left, double right, int blocks)
    {
        // The same constant buffers feed every block, and the outputs are separate, so the input
        // level stays fixed across all blocks.
        std::vector<double> l(kBlock, left), r(kBlock, right), outL(kBlock), outR(kBlock);
        const double* in[2] = {l.data(), r.data()};
        double* out[2] = {outL.data(), outR.data()};
        for (int b = 0; b < blocks; ++b)
            plugin->hostProcessBlock(in, out, kBlock);
    }

    // The documents of one tick with the JSON tag, by their "id".
    std::vector<nlohmann::json> tickDocuments()
    {
        // Clearing first keeps only this tick's scripts, so nothing from earlier ticks is parsed.
        view.clear();
        plugin->hostIdle();
        std::vector<nlohmann::json> documents;
        // Only kMsgJSON scripts are parsed, so a bypass message in the same tick is skipped. Order
        // is kept: index 0 is the waveform and 1 the meters.
        for (const auto& text : pagescripts::messagesWithTag(view.scripts(), kMsgJSON))
            documents.push_back(nlohmann::json::parse(text));
        return documents;
    }

    // The interleaved points (input, gain in dB) of the next tick's waveform.
    std::vector<float> tickWaveform()
    {
        // Takes the tick's first JSON document as the waveform. at() throws if the tick sent none
        // or it has no "data".
        const auto documents = tickDocuments();
        const std::string bytes = pagescripts::decodeBase64(documents.at(0).at("data"));
        // The decoded bytes are a raw float array. For example, 80000 bytes give 20000 floats,
        // that is 10000 points. memcpy copies them into float storage instead of reading the
        // string's bytes as floats in place.
        std::vector<float> points(bytes.size() / sizeof(float));
        std::memcpy(points.data(), bytes.data(), bytes.size());
        return points;
    }

    std::unique_ptr<TarvelTolvesKJ8> plugin = make();
    fw::RecordingWebView view;
};
} // namespace

// With no audio processed yet, a tick still sends exactly two scripts: waveform first, meters
// second.
TEST_F(IdleUpdateTest, EachTickSendsTheWaveformThenTheMeters)
{
    plugin->hostIdle();
    ASSERT_EQ(view.scripts().size(), 2u);
    // The exact length pins the point count and the encoding together, so a change to either shows
    // here.
    EXPECT_EQ(view.scripts()[0].size(), 142341u) << "the waveform script";
    const auto waveform = nlohmann::json::parse(pagescripts::parseArbitrary(view.scripts()[0])->bytes);
    EXPECT_EQ(waveform["id"], "waveform");
    const auto meters = nlohmann::json::parse(pagescripts::parseArbitrary(view.scripts()[1])->bytes);
    EXPECT_EQ(meters["id"], "meters");
}

// Left at 0.5 and right at 0 give a waveform input of (0.5 + 0) / 2 = 0.25, while the meters
// report each channel separately.
TEST_F(IdleUpdateTest, TwoChannelsAreAveragedAndTheMetersShowTheLastBlock)
{
    process(0.5, 0.0, 20);
    const auto documents = tickDocuments();
    ASSERT_EQ(documents.size(), 2u);

    const std::string bytes = pagescripts::decodeBase64(documents[0]["data"]);
    std::vector<float> points(bytes.size() / sizeof(float));
    std::memcpy(points.data(), bytes.data(), bytes.size());
    ASSERT_EQ(points.size(), 2 * kPoints);
    // 20 blocks are about 460 points; the newest 400 hold the steady signal.
    for (std::size_t i = kPoints - 400; i < kPoints; ++i)
    {
        ASSERT_EQ(points[2 * i], 0.25f) << i;
        ASSERT_EQ(points[2 * i + 1], 0.0f) << i << ": Tolve 0 leaves the gain at 1";
    }
    // The oldest point was never written by 20 blocks, so it still holds input 0 and gain -200 dB,
    // the same pair the silent fill writes.
    EXPECT_EQ(points[0], 0.0f);
    EXPECT_EQ(points[1], -200.0f);

    const auto& meters = documents[1];
    // -6.0206 dB is 20·log10(0.5), the level of the steady 0.5 left channel.
    EXPECT_NEAR(meters["inL"].get<double>(), -6.0206, 1e-4);
    // The silent right channel reads -60, and the loudness reading stays at -70 and inactive after
    // these 20 blocks.
    EXPECT_EQ(meters["inR"], -60.0);
    EXPECT_NEAR(meters["outL"].get<double>(), -6.0206, 1e-3);
    EXPECT_EQ(meters["lufs"], -70.0);
    EXPECT_EQ(meters["lufsActive"], false);
}

TEST_F(IdleUpdateTest, SilenceScrollsInOnlyAfterProcessingHasStopped)
{
    process(0.5, 0.5, 20);
    // The stamp must be nonzero, so the clock offsets below are measured from a real processing
    // time.
    const std::int64_t lastProcessed = plugin->engine(0).mLastProcessTime.load();
    ASSERT_GT(lastProcessed, 0);

    plugin->setMonotonicClock([&] { return lastProcessed + kSilenceAfterNs; });
    auto points = tickWaveform();
    // Exactly at the threshold counts as not past it, so the newest point still holds the 0.5
    // signal.
    EXPECT_EQ(points[2 * (kPoints - 1)], 0.5f) << "not yet past the threshold";

    plugin->setMonotonicClock([&] { return lastProcessed + kSilenceAfterNs + 1; });
    // The first tick past the threshold still sends a waveform without the fill; the silence shows
    // in the next tick's waveform.
    tickWaveform(); // the fill follows the waveform of the same tick
    points = tickWaveform();
    for (std::size_t i = kPoints - 40; i < kPoints; ++i)
    {
        ASSERT_EQ(points[2 * i], 0.0f) << i;
        ASSERT_EQ(points[2 * i + 1], -200.0f) << i;
    }
    // Point kPoints − 41 still holds the signal, which bounds the fill to exactly 40 points per
    // tick.
    EXPECT_EQ(points[2 * (kPoints - 41)], 0.5f) << "40 points per tick";

    // 250 ticks in all (12.5 s) leave nothing but silence.
    for (int tick = 2; tick < 250; ++tick)
        plugin->hostIdle();
    // With 40 points a tick, 250 ticks cover 250 × 40 = 10000 = kPoints, so every input half reads
    // 0; only the inputs are checked.
    points = tickWaveform();
    for (std::size_t i = 0; i < kPoints; ++i)
        ASSERT_EQ(points[2 * i], 0.0f) << i;
}

// The view is never cleared here, so the final count covers all three ticks: a single bypass
// message in total.
TEST_F(IdleUpdateTest, AHostBypassChangeIsSentOnceOnTheNextTick)
{
    plugin->setBypassed(true);
    plugin->hostIdle();
    // The bypass message comes before the tick's JSON documents.
    EXPECT_EQ(pagescripts::parseArbitrary(view.scripts().at(0))->tag, kMsgBypassState);
    EXPECT_EQ(pagescripts::messagesWithTag(view.scripts(), kMsgBypassState), std::vector<std::string>{"1"});

    plugin->hostIdle();
    plugin->setBypassed(false);
    // False then true between ticks leaves the state the page last received, so the third tick
    // sends nothing.
    plugin->setBypassed(true); // back before the tick: nothing changed for the page
    plugin->hostIdle();
    EXPECT_EQ(pagescripts::messagesWithTag(view.scripts(), kMsgBypassState).size(), 1u);
}

// Both engines must hold a nonzero largest gain change first. Ticks while the editor is closed
// leave it alone; the first tick after reopening resets it to 0 on both engines.
TEST_F(IdleUpdateTest, EachOpenTickStartsTheLargestGainChangeAfresh)
{
    // Tolve at 100 with a step from silence to 0.9 is what produces the nonzero gain change
    // asserted below.
    setFromUi(*plugin, kTolve, 100.0);
    process(0.0, 0.0, 2);
    process(0.9, 0.9, 4);
    ASSERT_NE(plugin->engine(0).mMaxGainChangeDb.load(), 0.0);
    ASSERT_NE(plugin->engine(1).mMaxGainChangeDb.load(), 0.0);

    plugin->hostCloseEditor();
    plugin->hostIdle();
    EXPECT_NE(plugin->engine(0).mMaxGainChangeDb.load(), 0.0) << "left alone while closed";

    // Reopening repeats SetUp's attach and ready sequence.
    plugin->attachWebView(view);
    plugin->OnPageMessage(pagemessages::kJsReady);
    plugin->hostIdle();
    EXPECT_EQ(plugin->engine(0).mMaxGainChangeDb.load(), 0.0);
    EXPECT_EQ(plugin->engine(1).mMaxGainChangeDb.load(), 0.0);
}

TEST_F(IdleUpdateTest, ANewerWaveformReplacesAnUnsentOne)
{
    process(0.5, 0.5, 20);
    // Called outside a tick, so its text is never handed to the view.
    plugin->_ShipScopeBuffer(); // left unsent
    process(0.25, 0.25, 20);
    const auto points = tickWaveform();
    // The newest point is the second run's 0.25, so the tick rebuilt from the rings instead of
    // sending the older text.
    EXPECT_EQ(points[2 * (kPoints - 1)], 0.25f) << "the newer rings, not the unsent text";
}

TEST_F(IdleUpdateTest, HostAutomationReachesThePageBeforeTheTicksOwnDocuments)
{
    // A block is processed afterwards so the host change takes effect before the tick.
    ASSERT_TRUE(plugin->hostSetParameter(kMix, 0.5)); // VST3: applied with the next block
    process(0.0, 0.0, 1);
    plugin->setParamFromPage(kPeakLength, 1.0);
    view.clear();

    plugin->hostIdle();
    // Three scripts: the host's Mix value, then the waveform and the meters; Peak Length set from
    // the page is not among them.
    ASSERT_EQ(view.scripts().size(), 3u);
    // The text is compared verbatim; 1 is Mix's slot index.
    EXPECT_EQ(view.scripts()[0], "SPVFD(1, 0.500000)") << "the page's own edit is not echoed";
    EXPECT_EQ(pagescripts::parseArbitrary(view.scripts()[1])->tag, kMsgJSON);

    view.clear();
    // A second tick sends no parameter values, so the host change went out once.
    plugin->hostIdle();
    EXPECT_EQ(pagescripts::countParamValues(view.scripts()), 0);
}
