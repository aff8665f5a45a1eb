#pragma once

#include <functional>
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
    void OnPageMessage(std::string_view json) override { messages.emplace_back(json); }
    void OnWebContentLoaded() override { ++contentLoaded; }
    void OnWebViewReady() override
    {
        ++ready;
        if (whenReady)
            whenReady();
    }
    std::string EditorPageAddress() const override { return pageAddress; }

    std::vector<std::string> messages;
    int contentLoaded = 0;
    int ready = 0;
    std::string pageAddress;
    std::function<void()> whenReady;
};

} // namespace fw
