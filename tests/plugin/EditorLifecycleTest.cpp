// The page's arrival, the waves of documents it receives, and the editor's closing.
#include "PluginFixture.h"

#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/MessageTags.h"
#include "support/PageMessages.h"
#include "support/PageScripts.h"

namespace
{
constexpr int kParamValue = 1000; // stands for an SPVFD call in a list of tags
// A full wave is 56 scripts: the framework description, plug-in info, the plug-in document, one
// value for each of the 51 parameters, the bypass state and the preset list, in fullWaveTags'
// order.
constexpr std::size_t kFullWave = 1 + 1 + 1 + 51 + 1 + 1;

// The tag of every script, kParamValue for SPVFD.
std::vector<int> tags(const std::vector<std::string>& scripts)
{
    std::vector<int> out;
    for (const auto& s : scripts)
        out.push_back(pagescripts::parseParamValue(s) ? kParamValue : pagescripts::parseArbitrary(s).value().tag);
    return out;
}

std::vector<int> fullWaveTags()
{
    std::vector<int> wave = {kMsgJSON, kMsgPlugInfo, kMsgJSON};
    wave.insert(wave.end(), 51, kParamValue);
    wave.push_back(kMsgBypassState);
    wave.push_back(kMsgGetPresetList);
    return wave;
}

nlohmann::json documentAt(const std::vector<std::string>& scripts, std::size_t i)
{
    // Returns the i-th script's payload parsed as JSON; at() throws if there are fewer scripts
    // than that.
    return nlohmann::json::parse(pagescripts::parseArbitrary(scripts.at(i)).value().bytes);
}

class EditorLifecycleTest : public PluginFixture
{
protected:
    // The plugin member is made before SetUp runs, so the sink and view are in place before any
    // test sends a message.
    void SetUp() override
    {
        plugin->setDiagnosticSink({});
        plugin->attachWebView(view);
    }

    std::unique_ptr<TarvelTolvesKJ8> plugin = make();
    fw::RecordingWebView view;
};
} // namespace

TEST_F(EditorLifecycleTest, TwoJsReadyGiveTwoFullWavesInTheExactOrder)
{
    setFromUi(*plugin, kMix, 37.0);
    plugin->OnPageMessage(pagemessages::kJsReady);
    plugin->OnPageMessage(pagemessages::kJsReady);

    const auto& s = view.scripts();
    ASSERT_EQ(s.size(), 2 * kFullWave);
    std::vector<int> twoWaves = fullWaveTags();
    const auto one = fullWaveTags();
    twoWaves.insert(twoWaves.end(), one.begin(), one.end());
    EXPECT_EQ(tags(s), twoWaves);
    // The second wave repeats the first one text for text.
    EXPECT_EQ(std::vector<std::string>(s.begin(), s.begin() + kFullWave),
              std::vector<std::string>(s.begin() + kFullWave, s.end()));

    // The framework's description first, then the plug-in's own document with the values.
    EXPECT_TRUE(documentAt(s, 0)["params"][0].contains("rate"));
    EXPECT_EQ(documentAt(s, 1)["name"], "TarvelTolvesKJ8");
    EXPECT_TRUE(documentAt(s, 2)["params"][0].contains("normalized"));
    for (int i = 0; i < 51; ++i)
    {
        const auto value = pagescripts::parseParamValue(s[3 + static_cast<std::size_t>(i)]).value();
        EXPECT_EQ(value.index, i);
        EXPECT_NEAR(value.value, plugin->param(i).normalized(), 1e-6) << i;
    }
    // The value call for index 1 carries the Mix of 37 as 0.37, printed to six decimals.
    EXPECT_EQ(s[3 + 1], "SPVFD(1, 0.370000)");
    // Script 54 is the bypass state and script 55 is the preset list.
    EXPECT_EQ(pagescripts::parseArbitrary(s[54])->bytes, "0");
    EXPECT_EQ(documentAt(s, 55)["selected"], "Init");
    EXPECT_TRUE(plugin->editorOpen());
}

TEST_F(EditorLifecycleTest, TheReadyCommandSendsAShortWaveWithTheBypassStateLastSent)
{
    plugin->OnPageMessage(pagemessages::kJsReady);
    view.clear();
    plugin->setBypassed(true); // by the host; no idle tick has passed it on yet

    plugin->OnPageMessage(pagemessages::samfui(kMsgUIReady, "READY", 0));
    // The short wave sends the info, the document and the preset list, then the bypass state last,
    // which still reads 0 because the host's change has not been passed on.
    EXPECT_EQ(tags(view.scripts()), (std::vector<int>{kMsgPlugInfo, kMsgJSON, kMsgGetPresetList, kMsgBypassState}));
    EXPECT_EQ(pagescripts::parseArbitrary(view.scripts()[3])->bytes, "0");
}

TEST_F(EditorLifecycleTest, ClosingEndsTheUpdatesAndTheNextOpeningStartsAgain)
{
    start(*plugin);
    plugin->OnPageMessage(pagemessages::kJsReady);
    plugin->hostCloseEditor();
    EXPECT_FALSE(plugin->editorOpen());

    // The next opening's web view is there before its page announces itself.
    plugin->attachWebView(view);
    // After closing, idle ticks send nothing to an attached view until its page sends JsReady.
    view.clear();
    plugin->hostIdle();
    plugin->hostIdle();
    EXPECT_TRUE(view.scripts().empty());

    plugin->OnPageMessage(pagemessages::kJsReady);
    EXPECT_EQ(tags(view.scripts()), fullWaveTags());
    view.clear();
    plugin->hostIdle();
    EXPECT_EQ(view.scripts().size(), 2u) << "waveform and meters";
}

TEST_F(EditorLifecycleTest, AnIdleTickBeforeTheFirstResetSendsSilentDocuments)
{
    plugin->OnPageMessage(pagemessages::kJsReady);
    view.clear();
    plugin->hostIdle();

    // Before any reset, the idle tick still sends both the waveform and the meters documents.
    ASSERT_EQ(view.scripts().size(), 2u);
    const auto waveform = documentAt(view.scripts(), 0);
    EXPECT_EQ(waveform["id"], "waveform");
    EXPECT_EQ(waveform["n"], 10000);
    const std::string bytes = pagescripts::decodeBase64(waveform["data"]);
    // 10000 points of two 4-byte floats each make 80000 bytes, or 20000 floats.
    ASSERT_EQ(bytes.size(), 80000u);
    std::vector<float> points(20000);
    std::memcpy(points.data(), bytes.data(), bytes.size());
    for (std::size_t i = 0; i < points.size(); i += 2)
    {
        // Each point pairs 0 with -200.
        ASSERT_EQ(points[i], 0.0f) << i;
        ASSERT_EQ(points[i + 1], -200.0f) << i;
    }
    // The meters read their floor values: -60 for the levels and -70 for loudness.
    EXPECT_EQ(pagescripts::parseArbitrary(view.scripts()[1])->bytes,
              R"({"boost":0.0,"id":"meters","inL":-60.0,"inR":-60.0,"lufs":-70.0,"lufsActive":false,)"
              R"("outL":-60.0,"outR":-60.0})");
}

TEST_F(EditorLifecycleTest, PlugInfoKeepsTheDesignSizeAfterAResize)
{
    plugin->OnPageMessage(pagemessages::kJsReady);
    plugin->OnPageMessage(pagemessages::samfui(kMsgResize, R"({"x":800,"y":600})"));
    // The resize message changes the editor window to 800 by 600.
    EXPECT_EQ(plugin->editorSize(), (fw::EditorHostLog::WindowSize{800, 600}));

    view.clear();
    plugin->OnPageMessage(pagemessages::samfui(kMsgUIReady, "READY", 0));
    const auto info = documentAt(view.scripts(), 0);
    // The info document still reports the 1024 by 768 design size.
    EXPECT_EQ(info["width"], 1024);
    EXPECT_EQ(info["height"], 768);
}
