/*
 * Gives the fake macOS view its behaviour. The factory builds each view and keeps it in the test's
 * list, script evaluation is recorded and completes at once, and loads are recorded. Posted
 * messages and finished navigations are routed through the configuration's content controller and
 * through the delegate that the code under test installed.
 */
#include "support/FakeWebKitView.h"

namespace fw
{

webkit::WebKitViewFactory FakeWebKitView::factory(std::vector<std::shared_ptr<FakeWebKitView>>& made)
{
    // `made` is captured by reference, so the vector must outlive the returned factory.
    return [&made](const webkit::WebViewFrame& frame, std::shared_ptr<webkit::WebViewConfiguration> configuration) {
        made.push_back(std::make_shared<FakeWebKitView>(frame, std::move(configuration)));
        return made.back();
    };
}

void FakeWebKitView::evaluateJavaScript(const std::string& script, EvaluationHandler completion)
{
    if (mAnswer)
        mAnswer(script);
    // The answer hook has already run, and the completion, if any, is called synchronously with
    // true.
    mScripts.push_back(script);
    if (completion)
        completion(true);
}

void FakeWebKitView::loadHTMLString(const std::string& html, const std::string& baseAddress)
{
    mHtmlLoads.push_back({html, baseAddress});
}

void FakeWebKitView::loadFileURL(const std::string& path, const std::string& /*readAccessPath*/)
{
    mFileLoads.push_back(path);
}

bool FakeWebKitView::postMessage(const std::string& name, nlohmann::json body)
{
    const auto& content = mConfiguration->userContentController;
    // False when the configuration has no content controller; otherwise it is whatever deliver
    // reports.
    return content && content->deliver({name, std::move(body)});
}

bool FakeWebKitView::finishNavigation()
{
    if (mNavigationDelegate == nullptr)
        return false;
    mNavigationDelegate->didFinishNavigation();
    return true;
}

} // namespace fw
