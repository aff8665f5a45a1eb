// Prints the scripts the macOS web view injects into every page, as the view receives
// them, so that the browser tests can run them in a real page: a JSON array of
// {"source", "atDocumentEnd", "mainFrameOnly"}, in the order they were added.
#include <cstdio>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/MacWebView.h"
#include "support/FakeWebKitView.h"
#include "support/RecordingBridge.h"

int main()
{
    fw::RecordingBridge bridge;
    std::vector<std::shared_ptr<fw::FakeWebKitView>> made;
    MacWebView web(bridge, fw::FakeWebKitView::factory(made));
    if (!web.OpenWebView(0, 0, 1024, 768))
        return 1;

    nlohmann::json scripts = nlohmann::json::array();
    for (const auto& script : made.back()->configuration().userContentController->userScripts())
        scripts.push_back({{"source", script.source},
                           {"atDocumentEnd", script.injectionTime == fw::webkit::UserScriptInjectionTime::AtDocumentEnd},
                           {"mainFrameOnly", script.forMainFrameOnly}});
    std::puts(scripts.dump().c_str());
    return 0;
}
