#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "framework/webview2/CoreWebView.h"
#include "support/FakeWebViewSettings.h"

namespace fw
{

// A web view for tests: records its settings, its document scripts and its handlers, and
// raises its events on request. When failing, every setting, script and registration
// reports an error and takes no effect, as a broken view would.
class FakeCoreWebView final : public CoreWebView
{
public:
    WebViewSettings& settings() override { return mSettings; }
    HResult addDocumentCreatedScript(const std::string& script) override;
    std::optional<EventToken> addWebMessageHandler(EventHandler<WebMessageArgs> handler) override;
    std::optional<EventToken> addNavigationStartingHandler(EventHandler<NavigationStartingArgs> handler) override;
    std::optional<EventToken> addNavigationCompletedHandler(EventHandler<NavigationCompletedArgs> handler) override;
    std::optional<EventToken> addNewWindowHandler(EventHandler<NewWindowArgs> handler) override;

    void setFailing(bool failing) noexcept;

    const FakeWebViewSettings::Switches& switches() const noexcept { return mSettings.switches(); }
    const std::vector<std::string>& documentScripts() const noexcept { return mScripts; }
    std::size_t handlerCount() const noexcept;

    // Raise an event through every handler registered for it; the navigation and
    // new-window events return their arguments as the handlers left them.
    void postWebMessage(std::u16string json);
    NavigationStartingArgs startNavigation(std::string address);
    void completeNavigation(bool succeeded);
    NewWindowArgs requestNewWindow(std::string address);

private:
    template <class Args>
    using Handlers = std::vector<EventHandler<Args>>;

    template <class Args>
    std::optional<EventToken> add(Handlers<Args>& handlers, EventHandler<Args> handler);
    template <class Args>
    Args raise(const Handlers<Args>& handlers, Args args);

    FakeWebViewSettings mSettings;
    std::vector<std::string> mScripts;
    Handlers<WebMessageArgs> mWebMessageHandlers;
    Handlers<NavigationStartingArgs> mNavigationStartingHandlers;
    Handlers<NavigationCompletedArgs> mNavigationCompletedHandlers;
    Handlers<NewWindowArgs> mNewWindowHandlers;
    EventToken mLastToken = 0;
    bool mFailing = false;
};

} // namespace fw
