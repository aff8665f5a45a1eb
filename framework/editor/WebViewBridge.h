#pragma once

#include <string>
#include <string_view>

namespace fw
{

// The address of the editor page when it was loaded as HTML text rather than from a file.
inline constexpr std::string_view kHtmlTextPageAddress = "about:blank";

// What the platform web view calls on the editor delegate that owns it.
class WebViewBridge
{
public:
    virtual ~WebViewBridge() = default;

    // One message posted by the page, as UTF-8 JSON text.
    virtual void OnPageMessage(std::string_view json) = 0;

    // A navigation of the web view completed successfully.
    virtual void OnWebContentLoaded() = 0;

    // The web view is configured and may receive content: runs the editor-init callback.
    virtual void OnWebViewReady() = 0;

    // The address the web view shows the editor page under: the address of the page's
    // file when it was loaded from one, kHtmlTextPageAddress when it was loaded as text,
    // empty before any load. Navigation to any other address is refused.
    virtual std::string EditorPageAddress() const = 0;
};

} // namespace fw
