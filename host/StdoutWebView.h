#pragma once

#include <cstdio>
#include <string_view>

#include "framework/editor/WebView.h"

// The web view of `tolves-host editor`: every script the plug-in sends its page is
// written to a stream as one line, flushed at once, so that a page driver on the other
// end of a pipe sees it when the page would. There is no page to load here: loads are
// ignored.
class StdoutWebView final : public fw::WebView
{
public:
    explicit StdoutWebView(std::FILE* out = stdout) noexcept : mOut(out) {}

    void evaluateScript(std::string_view script) override;
    void loadHtml(std::string_view /*html*/) override {}
    void loadFile(std::string_view /*path*/) override {}

private:
    std::FILE* mOut;
};
