// The plug-in as the bridge of the Windows web view: what the view delivers reaches the
// plug-in, and the plug-in's key-downs reach the host's window.
#include "PluginFixture.h"

#include <memory>
#include <string>

#include "editor/MessageTags.h"
#include "editor/WindowsWebViewSteps.h"
#include "support/FakeCoreWebView.h"
#include "support/FakeWebViewController.h"
#include "support/FakeWindowsSystem.h"
#include "support/PageScripts.h"

namespace
{
// The window handle that forwarded key-downs must be aimed at.
constexpr fw::WindowHandle kHostWindow = 0x77;
// The number of scripts that one full wave produces in this setup.
constexpr std::size_t kFullWave = 56;

// Builds the page's key message as JSON and widens it byte by byte into UTF-16, which holds only
// because the text is ASCII.
std::u16string keyMessage(int keyCode, bool isUp)
{
    const std::string text = R"({"msg":"SKPFUI","keyCode":)" + std::to_string(keyCode) +
                             R"(,"utf8":"x","S":false,"C":false,"A":false,"isUp":)" + (isUp ? "true" : "false") + "}";
    return std::u16string(text.begin(), text.end());
}

class WindowsEditorTest : public PluginFixture
{
protected:
    // Order matters: the host window, the script recorder and the editor init function must be in
    // place before controller creation runs that function.
    void SetUp() override
    {
        plugin->setDiagnosticSink({});
        plugin->setHostWindow(system, kHostWindow);
        plugin->attachWebView(scripts);
        // The temp file's name is the one whose mapped URL the navigation test expects to be
        // allowed.
        plugin->setEditorInitFunc([this] { plugin->loadFile("C:\\Users\\me\\AppData\\Local\\Temp\\tvk1A2B.html"); });
        ASSERT_EQ(steps.OnWebViewControllerCreated(fw::kOk, controller), fw::kOk);
    }

    // Members are initialised in declaration order, so plugin and system exist before steps keeps
    // references to them.
    std::unique_ptr<TarvelTolvesKJ8> plugin = make();
    fw::RecordingWebView scripts;
    fw::FakeWindowsSystem system;
    std::shared_ptr<fw::FakeCoreWebView> view = std::make_shared<fw::FakeCoreWebView>();
    std::shared_ptr<fw::FakeWebViewController> controller = std::make_shared<fw::FakeWebViewController>(view);
    WindowsWebViewSteps steps{*plugin, system};
};
} // namespace

TEST_F(WindowsEditorTest, TheViewMayShowTheLoadedEditorPageAndNothingElse)
{
    EXPECT_EQ(scripts.files().size(), 1u) << "the ready view ran the editor's loader";
    // Only the mapped URL of the loaded file may be shown. Another file name, or the same file by
    // file URL, is cancelled.
    EXPECT_FALSE(view->startNavigation("https://plugin.localhost/tvk1A2B.html").cancel);
    EXPECT_TRUE(view->startNavigation("https://plugin.localhost/tvk9999.html").cancel);
    EXPECT_TRUE(view->startNavigation("file:///C:/Users/me/AppData/Local/Temp/tvk1A2B.html").cancel);
}

TEST_F(WindowsEditorTest, OnlyTheSpaceKeyDownReachesTheHostWindowAndOnlyOnce)
{
    // Key A down, a "kp32" message and space up: none of these forwards a key-down.
    view->postWebMessage(keyMessage(65, false));
    view->postWebMessage(u"\"kp32\"");
    view->postWebMessage(keyMessage(32, true));
    EXPECT_TRUE(system.keyDowns().empty());

    // Space down, "kp32" and space up together forward exactly one space key-down to the host
    // window.
    view->postWebMessage(keyMessage(32, false));
    view->postWebMessage(u"\"kp32\"");
    view->postWebMessage(keyMessage(32, true));
    EXPECT_EQ(system.keyDowns(), (std::vector<fw::FakeWindowsSystem::KeyDown>{{kHostWindow, 32}}));
    // Key traffic sends nothing to the page.
    EXPECT_TRUE(scripts.scripts().empty());
}

TEST_F(WindowsEditorTest, ACompletedNavigationAndEachJsReadySendAFullWave)
{
    // A failed navigation triggers no wave.
    view->completeNavigation(false);
    EXPECT_TRUE(scripts.scripts().empty());

    view->completeNavigation(true);
    view->postWebMessage(u"{\"msg\":\"JSREADY\"}");
    // The successful navigation and JSREADY each send one full wave, and both waves begin with the
    // same script.
    ASSERT_EQ(scripts.scripts().size(), 2 * kFullWave);
    EXPECT_EQ(scripts.scripts()[0], scripts.scripts()[kFullWave]);
    EXPECT_EQ(pagescripts::parseArbitrary(scripts.scripts()[1])->tag, kMsgPlugInfo);
    EXPECT_TRUE(plugin->editorOpen());
}
