// The plug-in's editor in the macOS web view: scripts wait for the page's first
// "JSREADY", a finished navigation is not the page being ready, and the queue serves
// only the first opening.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/MessageTags.h"
#include "platform/MacWebView.h"
#include "plugin/PluginFixture.h"
#include "support/FakeWebKitView.h"
#include "support/PageScripts.h"

namespace
{
constexpr int kParamValue = 1000; // stands for an SPVFD call in a list of tags
constexpr std::size_t kFullWave = 56;
const nlohmann::json kJsReady = {{"msg", "JSREADY"}};
const nlohmann::json kReadyCommand = {{"msg", "SAMFUI"}, {"msgTag", kMsgUIReady}, {"ctrlTag", 0}, {"data", "UkVBRFk="}};

// Maps each script to kParamValue when it parses as a parameter value call, otherwise to the tag
// of its arbitrary message; value() throws on a script that is neither, which fails the test.
std::vector<int> tags(const std::vector<std::string>& scripts)
{
    std::vector<int> out;
    for (const auto& s : scripts)
        out.push_back(pagescripts::parseParamValue(s) ? kParamValue : pagescripts::parseArbitrary(s).value().tag);
    return out;
}

class MacEditorTest : public PluginFixture
{
protected:
    void SetUp() override
    {
        plugin->setDiagnosticSink({});
        web.setDiagnosticSink({});
        openEditor();
    }

    void openEditor()
    {
        plugin->attachWebView(web);
        ASSERT_NE(web.OpenWebView(0, 0, 1024, 768), nullptr);
    }
    void closeEditor()
    {
        web.CloseWebView();
        plugin->hostCloseEditor();
    }
    // The most recently made view, so after a reopening it is the new page's view rather than the
    // closed one.
    fw::FakeWebKitView& view() { return *made.back(); }

    // Declared before web, as made is too, because MacWebView's constructor reads both: members
    // are built in declaration order, so moving plugin below web would hand web an unbuilt plugin.
    std::unique_ptr<TarvelTolvesKJ8> plugin =
        std::make_unique<TarvelTolvesKJ8>(fw::InstanceInfo{fw::PluginFormat::Vst3, fw::Platform::MacOS});
    std::vector<std::shared_ptr<fw::FakeWebKitView>> made;
    MacWebView web{*plugin, fw::FakeWebKitView::factory(made)};
};
} // namespace

TEST_F(MacEditorTest, TheOpenedViewLoadsThePageAsText)
{
    ASSERT_EQ(view().htmlLoads().size(), 1u);
    EXPECT_EQ(view().htmlLoads()[0].html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_TRUE(view().scripts().empty());
}

TEST_F(MacEditorTest, HeldScriptsFollowTheFrameworksParamsAndPrecedeTheWave)
{
    // The ready command queues scripts while the page has not yet sent JSREADY.
    ASSERT_TRUE(view().postMessage("callback", kReadyCommand));
    EXPECT_TRUE(view().scripts().empty()) << "held until the page is ready";

    ASSERT_TRUE(view().postMessage("callback", kJsReady));

    const auto& scripts = view().scripts();
    // 60 scripts in all: the framework's parameter document, the four held by the ready command,
    // then the other 55 of the wave.
    ASSERT_EQ(scripts.size(), 1 + 4 + (kFullWave - 1));
    const auto frameworkParams = nlohmann::json::parse(pagescripts::parseArbitrary(scripts[0]).value().bytes);
    EXPECT_EQ(frameworkParams["params"][0]["rate"], "control") << "the framework's document comes first";
    // The four held scripts come right after the framework's document, in the order they were
    // queued, and the wave ends with its bypass state and preset list.
    std::vector<int> expected = {kMsgJSON, kMsgPlugInfo, kMsgJSON, kMsgGetPresetList, kMsgBypassState,
                                 kMsgPlugInfo, kMsgJSON};
    expected.insert(expected.end(), 51, kParamValue);
    expected.push_back(kMsgBypassState);
    expected.push_back(kMsgGetPresetList);
    EXPECT_EQ(tags(scripts), expected);
    EXPECT_TRUE(plugin->editorOpen());
}

TEST_F(MacEditorTest, AFinishedNavigationIsNotThePageBeingReady)
{
    ASSERT_TRUE(view().finishNavigation());
    EXPECT_FALSE(plugin->editorOpen());
    EXPECT_FALSE(plugin->pageReady());
    EXPECT_TRUE(view().scripts().empty());
}

TEST_F(MacEditorTest, PageEditsArriveThroughTheMessageHandler)
{
    ASSERT_TRUE(view().postMessage("callback", {{"msg", "SPVFUI"}, {"paramIdx", kMix}, {"value", 0.25}}));
    // The page sends 0.25 and the parameter then reads 25.0, so the value is scaled on the way in
    // rather than stored as it was sent.
    EXPECT_DOUBLE_EQ(plugin->param(kMix).value(), 25.0);
}

TEST_F(MacEditorTest, AfterTheFirstOpeningScriptsGoAtOnceEvenBeforeTheNewPageIsReady)
{
    ASSERT_TRUE(view().postMessage("callback", kJsReady));
    closeEditor();
    openEditor();

    // The first opening's JSREADY is enough: on this reopening the four scripts reach the view at
    // once and none stay queued.
    ASSERT_TRUE(view().postMessage("callback", kReadyCommand));
    EXPECT_EQ(tags(view().scripts()),
              (std::vector<int>{kMsgPlugInfo, kMsgJSON, kMsgGetPresetList, kMsgBypassState}));
    EXPECT_EQ(plugin->pendingScriptCount(), 0u);
}

TEST_F(MacEditorTest, ClosingBeforeThePageWasReadyDropsWhatWasHeld)
{
    ASSERT_TRUE(view().postMessage("callback", kReadyCommand));
    EXPECT_EQ(plugin->pendingScriptCount(), 4u);
    // Closing empties the queue, so the next opening's JSREADY sends only its own full wave of 56.
    closeEditor();
    EXPECT_EQ(plugin->pendingScriptCount(), 0u);

    openEditor();
    ASSERT_TRUE(view().postMessage("callback", kJsReady));
    EXPECT_EQ(view().scripts().size(), kFullWave) << "nothing of the first opening";
}
