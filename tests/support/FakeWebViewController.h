#pragma once

#include <memory>
#include <optional>

#include "framework/webview2/WebViewController.h"

namespace fw
{

// A controller for tests: hands out the web view it was made with (possibly none) and
// records the visibility and bounds it was last given.
class FakeWebViewController final : public WebViewController
{
public:
    explicit FakeWebViewController(std::shared_ptr<CoreWebView> webView) : mWebView(std::move(webView)) {}

    HResult setVisible(bool visible) override
    {
        mVisible = visible;
        return kOk;
    }
    HResult setBounds(const WebViewRect& bounds) override
    {
        mBounds = bounds;
        return kOk;
    }
    std::shared_ptr<CoreWebView> coreWebView() override { return mWebView; }

    std::optional<bool> visible() const noexcept { return mVisible; }
    std::optional<WebViewRect> bounds() const noexcept { return mBounds; }

private:
    std::shared_ptr<CoreWebView> mWebView;
    std::optional<bool> mVisible;
    std::optional<WebViewRect> mBounds;
};

} // namespace fw
