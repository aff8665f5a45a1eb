// The macOS web view on its own: how it is configured and which scripts it injects,
// what reaches the bridge from the page, and what a finished navigation and closing do.
#include "platform/MacWebView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/FakeWebKitView.h"
#include "support/RecordingBridge.h"

namespace
{
using fw::webkit::UserScript;
using fw::webkit::UserScriptInjectionTime;

// The injected scripts carry runs of spaces between their statements (32, 33 or 31 here), and the
// expected text must match them byte for byte.
std::string blanks(std::size_t n) { return std::string(n, ' '); }

class MacWebViewTest : public ::testing::Test
{
protected:
    // Every diagnostic line the web view writes is kept in lines, for the test that checks what a
    // finished navigation writes.
    void SetUp() override { web.setDiagnosticSink([this](std::string_view line) { lines.emplace_back(line); }); }

    fw::FakeWebKitView& open()
    {
        // EXPECT rather than ASSERT, since an ASSERT cannot return from a function that returns a
        // reference.
        EXPECT_NE(web.OpenWebView(0, 0, 1024, 768), nullptr);
        return *made.back();
    }

    fw::RecordingBridge bridge;
    std::vector<std::shared_ptr<fw::FakeWebKitView>> made;
    MacWebView web{bridge, fw::FakeWebKitView::factory(made)};
    std::vector<std::string> lines;
};
} // namespace

TEST_F(MacWebViewTest, OpensAConfiguredViewWithThePagesScriptsThenTellsTheBridge)
{
    // Runs when the bridge is told the view is ready, inside OpenWebView: by then the one view
    // exists with its navigation delegate set, and the page can be loaded from here.
    bridge.whenReady = [&] {
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->navigationDelegate(), &web) << "configured before the page is loaded";
        web.loadHtml("<p>page</p>");
    };
    fw::FakeWebKitView& view = open();

    EXPECT_EQ(bridge.ready, 1);
    EXPECT_EQ(view.frame(), (fw::webkit::WebViewFrame{0, 0, 1024, 768}));
    const auto& config = view.configuration();
    EXPECT_EQ(config.values, (fw::webkit::KeyedSwitches{{"allowUniversalAccessFromFileURLs", true}}));
    ASSERT_TRUE(config.preferences);
    EXPECT_EQ(config.preferences->values,
              (fw::webkit::KeyedSwitches{{"DOMPasteAllowed", true}, {"javaScriptCanAccessClipboard", true}}));
    ASSERT_TRUE(config.userContentController);
    EXPECT_TRUE(config.userContentController->hasScriptMessageHandler("callback"));

    // Three scripts, each for the main frame only, in the order they were added: the message
    // function at document start, the viewport tag at document end, and a load listener that sends
    // JSREADY after a 100 ms timeout.
    const std::vector<UserScript> expected = {
        {"function IPlugSendMsg(m) { webkit.messageHandlers.callback.postMessage(m); }",
         UserScriptInjectionTime::AtDocumentStart, true},
        {"var meta = document.createElement('meta'); meta.name = 'viewport';" + blanks(32) +
             "meta.content = 'width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no, "
             "shrink-to-fit=YES';" +
             blanks(32) + "var head = document.getElementsByTagName('head')[0];" + blanks(32) +
             "head.appendChild(meta);",
         UserScriptInjectionTime::AtDocumentEnd, true},
        {"window.addEventListener('load', function() { setTimeout(function() {" + blanks(33) +
             "console.log(\"sending JSREADY\");" + blanks(33) + "IPlugSendMsg({'msg': 'JSREADY'})" + blanks(31) +
             "}, 100)});",
         UserScriptInjectionTime::AtDocumentStart, true},
    };
    EXPECT_EQ(config.userContentController->userScripts(), expected);

    EXPECT_FALSE(view.allowsMagnification());
    EXPECT_TRUE(view.drawsBackground()) << "an opaque view keeps its background";
    ASSERT_EQ(view.htmlLoads().size(), 1u);
    EXPECT_EQ(view.htmlLoads()[0].html, "<p>page</p>");
    EXPECT_EQ(view.htmlLoads()[0].baseAddress, "") << "loaded without a base address";
}

TEST_F(MacWebViewTest, DeveloperToolsAndTransparencyOnlyWhenAsked)
{
    web.setDevToolsEnabled(true);
    web.setOpaque(false);
    const fw::FakeWebKitView& view = open();
    EXPECT_EQ(view.configuration().preferences->values.at("developerExtrasEnabled"), true);
    EXPECT_FALSE(view.drawsBackground());
}

TEST_F(MacWebViewTest, PageMessagesReachTheBridgeAsIndentedJsonOfTheSameObject)
{
    fw::FakeWebKitView& view = open();
    // The name holds a two-byte UTF-8 character, so the round trip covers text beyond ASCII.
    const nlohmann::json message = {{"msg", "SPVFUI"}, {"paramIdx", 3}, {"value", 0.25}, {"name", "Caf\xC3\xA9"}};
    ASSERT_TRUE(view.postMessage("callback", message));

    ASSERT_EQ(bridge.messages.size(), 1u);
    // Pretty-printed with a two-space indent, yet parsing it back gives the same object.
    EXPECT_NE(bridge.messages[0].find("\n  \"msg\": \"SPVFUI\""), std::string::npos) << bridge.messages[0];
    EXPECT_EQ(nlohmann::json::parse(bridge.messages[0]), message);
}

TEST_F(MacWebViewTest, TextThatIsNotUtf8AndOtherHandlerNamesAreDropped)
{
    fw::FakeWebKitView& view = open();
    // The handler exists, so posting succeeds, but bytes that are not valid UTF-8 keep the message
    // from reaching the bridge.
    EXPECT_TRUE(view.postMessage("callback", {{"msg", "SAMFUI"}, {"data", "\xFF\xFE"}}));
    EXPECT_FALSE(view.postMessage("other", {{"msg", "JSREADY"}})) << "no handler under that name";
    // Calling the delegate directly under another handler name is dropped as well.
    web.didReceiveScriptMessage({"other", {{"msg", "JSREADY"}}});
    EXPECT_TRUE(bridge.messages.empty());
}

TEST_F(MacWebViewTest, AFinishedNavigationOnlyWritesItsLine)
{
    fw::FakeWebKitView& view = open();
    ASSERT_TRUE(view.finishNavigation());
    // Finishing navigation does not tell the bridge that the content has loaded.
    EXPECT_EQ(bridge.contentLoaded, 0);
    EXPECT_EQ(lines, std::vector<std::string>{"didFinishNavigation called - waiting for JSREADY message from JavaScript"});
}

TEST_F(MacWebViewTest, ScriptsGoToTheOpenViewAndNowhereOnceItIsClosed)
{
    fw::FakeWebKitView& view = open();
    web.evaluateScript("SPVFD(0, 0.500000)");
    EXPECT_EQ(view.scripts(), std::vector<std::string>{"SPVFD(0, 0.500000)"});

    web.CloseWebView();
    EXPECT_FALSE(web.isOpen());
    // Closing marks the view removed and detaches both the delegate and the callback handler, so
    // later scripts and loads reach nothing.
    EXPECT_TRUE(view.removed());
    EXPECT_EQ(view.navigationDelegate(), nullptr);
    EXPECT_FALSE(view.postMessage("callback", {{"msg", "JSREADY"}})) << "the page's handler is gone";
    web.evaluateScript("SPVFD(0, 1.000000)");
    web.loadHtml("<p>");
    // Still only the script sent while the view was open, and the load after closing left no
    // record.
    EXPECT_EQ(view.scripts().size(), 1u);
    EXPECT_TRUE(view.htmlLoads().empty());
}

TEST_F(MacWebViewTest, OpeningAgainReplacesTheViewBefore)
{
    fw::FakeWebKitView& first = open();
    fw::FakeWebKitView& second = open();
    // The second opening removes the first view, sends scripts only to the new one, and tells the
    // bridge it is ready again.
    EXPECT_TRUE(first.removed());
    web.evaluateScript("SPVFD(0, 0.500000)");
    EXPECT_TRUE(first.scripts().empty());
    EXPECT_EQ(second.scripts().size(), 1u);
    EXPECT_EQ(bridge.ready, 2);
}

TEST_F(MacWebViewTest, WithoutAViewNothingIsReady)
{
    // A factory that makes no view: opening fails, the web view is not open, and the bridge is
    // never told it is ready.
    MacWebView noViews(bridge, [](const fw::webkit::WebViewFrame&, auto) { return nullptr; });
    EXPECT_EQ(noViews.OpenWebView(0, 0, 1024, 768), nullptr);
    EXPECT_FALSE(noViews.isOpen());
    EXPECT_EQ(bridge.ready, 0);
}
