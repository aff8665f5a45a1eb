#pragma once

#include <memory>

#include "framework/webview2/CoreWebView.h"
#include "framework/webview2/WebViewEvents.h"

namespace fw
{

// A rectangle in pixels of the parent window.
struct WebViewRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool operator==(const WebViewRect&) const = default;
};

// Places a Windows web view in its parent window and owns it.
class WebViewController
{
public:
    virtual ~WebViewController() = default;

    virtual HResult setVisible(bool visible) = 0;
    virtual HResult setBounds(const WebViewRect& bounds) = 0;

    // The web view this controller holds; null when it has none.
    virtual std::shared_ptr<CoreWebView> coreWebView() = 0;
};

} // namespace fw
