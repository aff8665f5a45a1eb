#pragma once

#include <optional>
#include <string>

#include "framework/webview2/WebViewEvents.h"
#include "framework/webview2/WebViewSettings.h"

namespace fw
{

// The Windows web view itself: its settings, the scripts it runs in every document and
// its events. Handlers stay registered for the life of the view.
class CoreWebView
{
public:
    virtual ~CoreWebView() = default;

    virtual WebViewSettings& settings() = 0;

    // Runs the script at the creation of every document the view loads, before the
    // document's own scripts.
    virtual HResult addDocumentCreatedScript(const std::string& script) = 0;

    // Each returns the registration's token, or nothing when the view refused it.
    virtual std::optional<EventToken> addWebMessageHandler(EventHandler<WebMessageArgs> handler) = 0;
    virtual std::optional<EventToken> addNavigationStartingHandler(EventHandler<NavigationStartingArgs> handler) = 0;
    virtual std::optional<EventToken> addNavigationCompletedHandler(EventHandler<NavigationCompletedArgs> handler) = 0;
    virtual std::optional<EventToken> addNewWindowHandler(EventHandler<NewWindowArgs> handler) = 0;
};

} // namespace fw
