#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/editor/WebViewBridge.h"

namespace fw
{

// What a platform web view tells its bridge, recorded for tests; `whenReady` runs inside
// OnWebViewReady, as the editor's loader would.
class RecordingBridge final : public WebViewBridge
{
public:
    void OnPageMessage(std::string_view json) override
    {
        messages.emplace_back(json);
        throwIfAsked();
    }
    void OnWebContentLoaded() override
    {
        ++contentLoaded;
        throwIfAsked();
    }
    void OnWebViewReady() override
    {
        ++ready;
        if (whenReady)
            whenReady();
        throwIfAsked();
    }
    std::string EditorPageAddress() const override
    {
        throwIfAsked();
        return pageAddress;
    }

    std::vector<std::string> messages;
    int contentLoaded = 0;
    int ready = 0;
    std::string pageAddress;
    std::function<void()> whenReady;
    // Every entry throws, as a plug-in whose document cannot be written would.
    bool throwing = false;

private:
    void throwIfAsked() const
    {
        if (throwing)
            throw std::runtime_error("bridge failed");
    }
};

} // namespace fw
