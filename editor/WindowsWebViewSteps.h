#pragma once

#include <memory>
#include <optional>

#include "framework/editor/WebViewBridge.h"
#include "framework/os/WindowsSystem.h"
#include "framework/webview2/CoreWebView.h"
#include "framework/webview2/WebViewController.h"
#include "framework/webview2/WebViewEvents.h"

// The editor's own steps of the Windows web view, one object per editor opening:
// configuring the view once its controller exists, and receiving what the page posts.
// The view's handlers call back into this object, so it must outlive the view's events;
// it holds the only references to the controller and the view it configured. No
// exception leaves a handler that the view calls.
class WindowsWebViewSteps
{
public:
    WindowsWebViewSteps(fw::WebViewBridge& bridge, fw::WindowsSystem& system) noexcept;

    WindowsWebViewSteps(const WindowsWebViewSteps&) = delete;
    WindowsWebViewSteps& operator=(const WindowsWebViewSteps&) = delete;

    // Set by the framework; applied when the controller arrives.
    void setVisible(bool visible) noexcept { mVisible = visible; }
    void setBounds(const fw::WebViewRect& bounds) noexcept { mBounds = bounds; }
    void setDevToolsEnabled(bool enabled) noexcept { mDevToolsEnabled = enabled; }

    // Configures the controller's web view: settings, the page's scripts, the event
    // handlers, visibility and bounds; then tells the bridge that the view is ready.
    // Does nothing without a web view. kFailed only when the bridge threw.
    fw::HResult OnWebViewControllerCreated(fw::HResult result, std::shared_ptr<fw::WebViewController> controller);

    // Hands one message posted by the page to the bridge as UTF-8. Never throws: a
    // failure inside the bridge ends this message only and gives kFailed.
    fw::HResult OnWebMessageReceived(fw::CoreWebView& sender, const fw::WebMessageArgs& args);

private:
    struct HandlerTokens
    {
        std::optional<fw::EventToken> webMessage;
        std::optional<fw::EventToken> navigationStarting;
        std::optional<fw::EventToken> navigationCompleted;
        std::optional<fw::EventToken> newWindow;
    };

    void applySettings();
    void addDocumentScripts();
    void registerHandlers();

    void onNavigationStarting(fw::NavigationStartingArgs& args) const;
    void onNavigationCompleted(const fw::NavigationCompletedArgs& args);
    void onNewWindowRequested(fw::NewWindowArgs& args);

    fw::WebViewBridge& mBridge;
    fw::WindowsSystem& mSystem;
    std::shared_ptr<fw::WebViewController> mController;
    std::shared_ptr<fw::CoreWebView> mWebView;
    HandlerTokens mTokens; // the view drops its handlers when it closes
    fw::WebViewRect mBounds;
    bool mVisible = true;
    bool mDevToolsEnabled = false;
};
