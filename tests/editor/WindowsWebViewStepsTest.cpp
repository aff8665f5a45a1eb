/*
 * Checks the steps that run once a web view controller is created. They switch on the view's
 * settings, add three document scripts and four event handlers, apply any visibility and bounds
 * set earlier, and only then tell the bridge the view is ready. Later tests drive the fake view's
 * events to show how the handlers act. Messages are passed to the bridge as UTF-8, navigation is
 * limited to the page address the bridge reports, and new windows go to the system browser only
 * for web addresses. An exception from the bridge is kept from escaping any handler.
 */
#include "editor/WindowsWebViewSteps.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/FakeCoreWebView.h"
#include "support/FakeWebViewController.h"
#include "support/FakeWindowsSystem.h"
#include "support/RecordingBridge.h"

namespace
{
// The address the bridge reports for the loaded page; the navigation handler allows only this
// exact address.
constexpr const char* kPageFileAddress = "https://tolves.localhost/tvk1A2B.html";

class WindowsWebViewStepsTest : public ::testing::Test
{
protected:
    void SetUp() override { bridge.pageAddress = kPageFileAddress; }
    // Most tests need a created view, so the helper asserts that creation reports success.
    void create() { ASSERT_EQ(steps.OnWebViewControllerCreated(fw::kOk, controller), fw::kOk); }

    std::shared_ptr<fw::FakeCoreWebView> view = std::make_shared<fw::FakeCoreWebView>();
    // The controller holds the view; the fixture keeps its own references so a test can inspect
    // both fakes or release them.
    std::shared_ptr<fw::FakeWebViewController> controller = std::make_shared<fw::FakeWebViewController>(view);
    fw::RecordingBridge bridge;
    fw::FakeWindowsSystem system;
    // Declared after the bridge and the system, so both exist when it is built from them.
    WindowsWebViewSteps steps{bridge, system};
};

// Visibility and bounds are set before any controller exists, so the steps must keep them and
// apply them later. The `whenReady` callback takes a snapshot at the moment of the ready call,
// which shows that setup finished first.
TEST_F(WindowsWebViewStepsTest, ConfiguresTheViewCompletelyBeforeTellingTheBridgeItIsReady)
{
    const fw::WebViewRect bounds{0, 0, 1024, 768};
    steps.setVisible(false);
    steps.setBounds(bounds);
    std::vector<std::string> scriptsWhenReady;
    std::size_t handlersWhenReady = 0;
    bridge.whenReady = [&] {
        scriptsWhenReady = view->documentScripts();
        handlersWhenReady = view->handlerCount();
        EXPECT_EQ(controller->visible(), false);
        EXPECT_EQ(controller->bounds(), bounds);
    };

    create();

    EXPECT_EQ(bridge.ready, 1);
    EXPECT_EQ(handlersWhenReady, 4u);
    ASSERT_EQ(scriptsWhenReady.size(), 3u);
    // The first script gives the page a function that posts its messages to the host; the other
    // two add key listeners for down and up. None of them mentions the "kp32" string.
    EXPECT_EQ(scriptsWhenReady[0], "function IPlugSendMsg(m) {window.chrome.webview.postMessage(m)};");
    EXPECT_NE(scriptsWhenReady[1].find("addEventListener('keydown'"), std::string::npos);
    EXPECT_NE(scriptsWhenReady[1].find("'isUp': false"), std::string::npos);
    EXPECT_NE(scriptsWhenReady[2].find("addEventListener('keyup'"), std::string::npos);
    EXPECT_NE(scriptsWhenReady[2].find("'isUp': true"), std::string::npos);
    for (const auto& script : scriptsWhenReady)
        EXPECT_EQ(script.find("kp32"), std::string::npos) << script;
}

// Each pass builds its own view and steps, so the first flag setting cannot carry over. Scripts,
// script dialogs and web messages are always on; context menus and developer tools follow the
// flag.
TEST_F(WindowsWebViewStepsTest, SettingsFollowTheDevToolsFlag)
{
    for (const bool devTools : {false, true})
    {
        SCOPED_TRACE(devTools);
        auto ownView = std::make_shared<fw::FakeCoreWebView>();
        WindowsWebViewSteps ownSteps{bridge, system};
        ownSteps.setDevToolsEnabled(devTools);
        ownSteps.OnWebViewControllerCreated(fw::kOk, std::make_shared<fw::FakeWebViewController>(ownView));

        const auto& switches = ownView->switches();
        EXPECT_EQ(switches.scripts, true);
        EXPECT_EQ(switches.defaultScriptDialogs, true);
        EXPECT_EQ(switches.webMessages, true);
        EXPECT_EQ(switches.defaultContextMenus, devTools);
        EXPECT_EQ(switches.devTools, devTools);
    }
}

TEST_F(WindowsWebViewStepsTest, DevToolsAndContextMenusAreOffUnlessTurnedOn)
{
    create();
    EXPECT_EQ(view->switches().defaultContextMenus, false);
    EXPECT_EQ(view->switches().devTools, false);
}

// A failed creation with no controller, and a controller without a view, both still report
// success. In neither case does the bridge hear a ready call or the controller get visibility or
// bounds.
TEST_F(WindowsWebViewStepsTest, WithoutAWebViewNothingIsConfiguredAndTheStepSucceeds)
{
    EXPECT_EQ(steps.OnWebViewControllerCreated(fw::kFailed, nullptr), fw::kOk);

    auto emptyController = std::make_shared<fw::FakeWebViewController>(nullptr);
    EXPECT_EQ(steps.OnWebViewControllerCreated(fw::kOk, emptyController), fw::kOk);

    EXPECT_EQ(bridge.ready, 0);
    EXPECT_FALSE(emptyController->visible().has_value());
    EXPECT_FALSE(emptyController->bounds().has_value());
}

// A view whose calls all fail still ends with the bridge ready and the bounds applied, so each
// step's error is ignored.
TEST_F(WindowsWebViewStepsTest, ErrorsFromTheViewDoNotStopTheSteps)
{
    view->setFailing(true);
    create();
    EXPECT_EQ(bridge.ready, 1);
    EXPECT_TRUE(controller->bounds().has_value());
}

// The test drops its own references first, so the first pair can expire only if the steps let go
// of them when the second controller arrives.
TEST_F(WindowsWebViewStepsTest, ANewControllerReleasesTheOneBefore)
{
    std::weak_ptr<fw::CoreWebView> firstView = view;
    std::weak_ptr<fw::WebViewController> firstController = controller;
    create();
    view.reset();
    controller.reset();

    auto secondView = std::make_shared<fw::FakeCoreWebView>();
    steps.OnWebViewControllerCreated(fw::kOk, std::make_shared<fw::FakeWebViewController>(secondView));

    EXPECT_TRUE(firstView.expired());
    EXPECT_TRUE(firstController.expired());
    EXPECT_EQ(secondView->handlerCount(), 4u);
}

// UTF-16 from the view reaches the bridge as UTF-8, including an accented letter and a character
// outside the basic plane that takes a surrogate pair.
TEST_F(WindowsWebViewStepsTest, PostedMessagesReachThePageHandlerAsUtf8)
{
    create();
    view->postWebMessage(u"{\"msg\":\"SAMFUI\",\"name\":\"Caf\u00e9 \U0001F941\"}");
    view->postWebMessage(u"{\"msg\":\"JSREADY\"}");

    EXPECT_EQ(bridge.messages, (std::vector<std::string>{"{\"msg\":\"SAMFUI\",\"name\":\"Caf\xC3\xA9 \xF0\x9F\xA5\x81\"}",
                                                         "{\"msg\":\"JSREADY\"}"}));
}

TEST_F(WindowsWebViewStepsTest, TheLegacySpaceMessageIsDroppedAndPostsNoKeyDown)
{
    create();
    view->postWebMessage(u"\"kp32\"");
    EXPECT_TRUE(bridge.messages.empty());
    EXPECT_TRUE(system.keyDowns().empty());

    // Only the exact JSON string is the legacy message; other strings go to the page handler.
    for (const std::u16string other : {u"\"kp32 \"", u"\"kp33\"", u"kp32", u"[\"kp32\"]"})
        view->postWebMessage(other);
    EXPECT_EQ(bridge.messages.size(), 4u);
    EXPECT_TRUE(system.keyDowns().empty());
}

// A navigation that completes with failure must not count as loaded content.
TEST_F(WindowsWebViewStepsTest, OnlyASuccessfulNavigationMeansTheContentIsLoaded)
{
    create();
    view->completeNavigation(false);
    EXPECT_EQ(bridge.contentLoaded, 0);
    view->completeNavigation(true);
    EXPECT_EQ(bridge.contentLoaded, 1);
}

// The bridge throws on every call. Creation then reports failure, yet the handlers already added
// still catch the exception and keep working. A start-navigation event is cancelled because no
// page address can be read. Once the bridge stops throwing, the next event is counted normally.
TEST_F(WindowsWebViewStepsTest, NoExceptionFromThePluginLeavesAHandler)
{
    bridge.throwing = true;
    EXPECT_EQ(steps.OnWebViewControllerCreated(fw::kOk, controller), fw::kFailed);
    EXPECT_NO_THROW(view->completeNavigation(true));
    EXPECT_EQ(bridge.contentLoaded, 1);
    EXPECT_NO_THROW(view->postWebMessage(u"{\"msg\":\"JSREADY\"}"));
    EXPECT_TRUE(view->startNavigation(kPageFileAddress).cancel) << "no page address known: not allowed";
    EXPECT_NO_THROW(view->requestNewWindow("https://example.com/"));

    bridge.throwing = false;
    view->completeNavigation(true);
    EXPECT_EQ(bridge.contentLoaded, 2) << "the next event is handled afresh";
}

// The target must equal the reported page address exactly. A page loaded as text reports
// `kHtmlTextPageAddress` and may only show about:blank. An empty address, before anything has
// loaded, cancels every target, even an empty one.
TEST_F(WindowsWebViewStepsTest, NavigationIsLimitedToTheEditorPage)
{
    struct Case
    {
        std::string pageAddress;
        std::string address;
        bool cancelled;
    };
    const Case cases[] = {
        {kPageFileAddress, kPageFileAddress, false},
        {kPageFileAddress, "https://tolves.localhost/other.html", true},
        {kPageFileAddress, "https://example.com/", true},
        {kPageFileAddress, "file:///etc/passwd", true},
        {std::string(fw::kHtmlTextPageAddress), "about:blank", false},
        {std::string(fw::kHtmlTextPageAddress), kPageFileAddress, true},
        {"", "", true}, // nothing loaded yet
        {"", "about:blank", true},
    };
    create();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pageAddress + " -> " + c.address);
        // One created view serves every case; only the page address the shared bridge reports
        // changes between them.
        bridge.pageAddress = c.pageAddress;
        EXPECT_EQ(view->startNavigation(c.address).cancel, c.cancelled);
    }
}

// Only http and https, in any letter case, are opened in the system browser and reported as
// handled. If the machine is offline or opening fails, the request is left unhandled for the view.
// Every other scheme, or a bare host name, is handled without opening anything.
TEST_F(WindowsWebViewStepsTest, NewWindowsOpenOnlyWebAddressesInTheSystemBrowser)
{
    struct Case
    {
        std::string address;
        bool connected;
        bool openSucceeds;
        bool opened;
        bool handled;
    };
    const Case cases[] = {
        {"https://example.com/manual", true, true, true, true},
        {"http://example.com/", true, true, true, true},
        {"HTTPS://example.com/", true, true, true, true},
        {"https://example.com/", true, false, true, false}, // the system failed: left to the view
        {"https://example.com/", false, true, false, false}, // offline: left to the view
        {"file:///C:/Windows/System32/calc.exe", true, true, false, true},
        {"javascript:alert(1)", true, true, false, true},
        {"mailto:someone@example.com", false, true, false, true},
        {"httpx://example.com/", true, true, false, true},
        {"example.com", true, true, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.address);
        // Each case uses a fresh system, so earlier open requests do not pile up in
        // `openRequests`. Connectivity and the open result are set after creation, before the
        // request is made.
        fw::FakeWindowsSystem ownSystem;
        WindowsWebViewSteps ownSteps{bridge, ownSystem};
        auto ownView = std::make_shared<fw::FakeCoreWebView>();
        ownSteps.OnWebViewControllerCreated(fw::kOk, std::make_shared<fw::FakeWebViewController>(ownView));
        ownSystem.setConnected(c.connected);
        ownSystem.setOpenSucceeds(c.openSucceeds);

        EXPECT_EQ(ownView->requestNewWindow(c.address).handled, c.handled);
        EXPECT_EQ(ownSystem.openRequests(),
                  c.opened ? std::vector<std::string>{c.address} : std::vector<std::string>{});
    }
}

} // namespace
