#pragma once

#include <string_view>

namespace fw
{

// The editor's web view as the plug-in side sees it. Every call comes from the
// user-interface thread; script evaluation never reports a result back.
class WebView
{
public:
    virtual ~WebView() = default;

    virtual void evaluateScript(std::string_view script) = 0;
    virtual void loadHtml(std::string_view html) = 0;
    virtual void loadFile(std::string_view path) = 0;
};

} // namespace fw
