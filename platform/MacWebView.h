#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/editor/WebView.h"
#include "framework/editor/WebViewBridge.h"
#include "framework/webkit/NavigationDelegate.h"
#include "framework/webkit/ScriptMessageHandler.h"
#include "framework/webkit/WebKitView.h"
#include "framework/webkit/WebViewConfiguration.h"

// The editor's macOS web view, one object per editor: creates and configures the view
// with the page's scripts, hands what the page posts to the bridge, and is the web view
// the editor delegate evaluates scripts in. The page is announced ready by its own
// "JSREADY", never by a finished navigation. Everything runs on the main thread.
class MacWebView final : public fw::WebView, public fw::webkit::ScriptMessageHandler, public fw::webkit::NavigationDelegate
{
public:
    // The name the page's messages are posted under.
    static constexpr std::string_view kMessageHandlerName = "callback";
    static constexpr std::string_view kFinishedNavigationLine =
        "didFinishNavigation called - waiting for JSREADY message from JavaScript";

    using DiagnosticSink = std::function<void(std::string_view line)>;

    MacWebView(fw::WebViewBridge& bridge, fw::webkit::WebKitViewFactory factory);
    ~MacWebView() override;

    MacWebView(const MacWebView&) = delete;
    MacWebView& operator=(const MacWebView&) = delete;

    // Set by the framework before the view opens.
    void setDevToolsEnabled(bool enabled) noexcept { mDevToolsEnabled = enabled; }
    void setOpaque(bool opaque) noexcept { mOpaque = opaque; }
    // Where the navigation line goes (standard output at first); an empty sink discards it.
    void setDiagnosticSink(DiagnosticSink sink) { mDiagnosticSink = std::move(sink); }

    // Creates the view with its configuration and the page's three scripts, then tells
    // the bridge that it is ready for content. A view open before is closed first.
    // Returns the view, or null when none could be made.
    std::shared_ptr<fw::webkit::WebKitView> OpenWebView(double x, double y, double width, double height);
    // Removes the page's handler and the view and lets go of both; scripts then reach nothing.
    void CloseWebView();
    bool isOpen() const noexcept { return mWebView != nullptr; }

    // ---- fw::WebView --------------------------------------------------------------------------
    void evaluateScript(std::string_view script) override;
    void loadHtml(std::string_view html) override;
    void loadFile(std::string_view path) override;

    // ---- What the view calls ----------------------------------------------------------------------
    // A message under kMessageHandlerName goes to the bridge as indented JSON text; one
    // that cannot be written as JSON (text that is not UTF-8) or comes under another
    // name is dropped.
    void didReceiveScriptMessage(const fw::webkit::ScriptMessage& message) override;
    // Only writes a line: the page is there when it says so itself.
    void didFinishNavigation() override;

private:
    std::shared_ptr<fw::webkit::WebViewConfiguration> makeConfiguration();

    fw::WebViewBridge& mBridge;
    fw::webkit::WebKitViewFactory mFactory;
    DiagnosticSink mDiagnosticSink;
    std::shared_ptr<fw::webkit::WebViewConfiguration> mConfiguration;
    std::shared_ptr<fw::webkit::WebKitView> mWebView;
    bool mDevToolsEnabled = false;
    bool mOpaque = true;
};
