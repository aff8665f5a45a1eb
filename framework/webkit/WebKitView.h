#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/webkit/NavigationDelegate.h"
#include "framework/webkit/WebKitTypes.h"
#include "framework/webkit/WebViewConfiguration.h"

namespace fw::webkit
{

// The macOS web view. Every call comes from the main thread.
class WebKitView
{
public:
    // Told whether the script ran without an error; its result is not passed on.
    using EvaluationHandler = std::function<void(bool succeeded)>;

    virtual ~WebKitView() = default;

    virtual void evaluateJavaScript(const std::string& script, EvaluationHandler completion) = 0;
    // An empty base address loads the text with none.
    virtual void loadHTMLString(const std::string& html, const std::string& baseAddress) = 0;
    // Loads a file, letting the page read the folder given.
    virtual void loadFileURL(const std::string& path, const std::string& readAccessPath) = 0;
    virtual void setDrawsBackground(bool draws) = 0;
    virtual void setAllowsMagnification(bool allows) = 0;
    // Not owned; null removes it.
    virtual void setNavigationDelegate(NavigationDelegate* delegate) = 0;
    virtual void removeFromSuperview() = 0;
};

// Makes a web view with the frame and configuration; null when none could be made.
using WebKitViewFactory =
    std::function<std::shared_ptr<WebKitView>(const WebViewFrame& frame, std::shared_ptr<WebViewConfiguration> configuration)>;

} // namespace fw::webkit
