#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/editor/WebView.h"

namespace fw
{

// A web view that keeps what it is given, in order, for tests and the command-line host.
class RecordingWebView : public WebView
{
public:
    void evaluateScript(std::string_view script) override;
    void loadHtml(std::string_view html) override;
    void loadFile(std::string_view path) override;

    const std::vector<std::string>& scripts() const noexcept { return mScripts; }
    const std::vector<std::string>& htmlDocuments() const noexcept { return mHtml; }
    const std::vector<std::string>& files() const noexcept { return mFiles; }
    void clear();

private:
    std::vector<std::string> mScripts;
    std::vector<std::string> mHtml;
    std::vector<std::string> mFiles;
};

} // namespace fw
