#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/webkit/WebKitView.h"

namespace fw
{

// A macOS web view for tests: keeps the configuration it was made with and records what
// it is asked to do; tests post the page's messages through the configuration's content
// controller and finish navigations through the navigation delegate, as the view would.
class FakeWebKitView final : public webkit::WebKitView
{
public:
    struct HtmlLoad
    {
        std::string html;
        std::string baseAddress;
    };

    FakeWebKitView(const webkit::WebViewFrame& frame, std::shared_ptr<webkit::WebViewConfiguration> configuration)
        : mFrame(frame), mConfiguration(std::move(configuration))
    {
    }

    // A factory that makes fake views and keeps each in `made`.
    static webkit::WebKitViewFactory factory(std::vector<std::shared_ptr<FakeWebKitView>>& made);

    void evaluateJavaScript(const std::string& script, EvaluationHandler completion) override;
    void loadHTMLString(const std::string& html, const std::string& baseAddress) override;
    void loadFileURL(const std::string& path, const std::string& readAccessPath) override;
    void setDrawsBackground(bool draws) override { mDrawsBackground = draws; }
    void setAllowsMagnification(bool allows) override { mAllowsMagnification = allows; }
    void setNavigationDelegate(webkit::NavigationDelegate* delegate) override { mNavigationDelegate = delegate; }
    void removeFromSuperview() override { mRemoved = true; }

    // Called with each script as it is evaluated, before it is recorded: a view whose
    // page answers at once.
    void onEvaluate(std::function<void(const std::string& script)> answer) { mAnswer = std::move(answer); }

    // The page posts to a handler name; false when no handler is registered under it.
    bool postMessage(const std::string& name, nlohmann::json body);
    // Ends a navigation; false when the view has no navigation delegate.
    bool finishNavigation();

    const webkit::WebViewFrame& frame() const noexcept { return mFrame; }
    const webkit::WebViewConfiguration& configuration() const noexcept { return *mConfiguration; }
    const std::vector<std::string>& scripts() const noexcept { return mScripts; }
    const std::vector<HtmlLoad>& htmlLoads() const noexcept { return mHtmlLoads; }
    const std::vector<std::string>& fileLoads() const noexcept { return mFileLoads; }
    bool drawsBackground() const noexcept { return mDrawsBackground; }
    bool allowsMagnification() const noexcept { return mAllowsMagnification; }
    webkit::NavigationDelegate* navigationDelegate() const noexcept { return mNavigationDelegate; }
    bool removed() const noexcept { return mRemoved; }

private:
    webkit::WebViewFrame mFrame;
    std::shared_ptr<webkit::WebViewConfiguration> mConfiguration;
    std::function<void(const std::string&)> mAnswer;
    std::vector<std::string> mScripts;
    std::vector<HtmlLoad> mHtmlLoads;
    std::vector<std::string> mFileLoads;
    bool mDrawsBackground = true;
    bool mAllowsMagnification = true;
    webkit::NavigationDelegate* mNavigationDelegate = nullptr;
    bool mRemoved = false;
};

} // namespace fw
