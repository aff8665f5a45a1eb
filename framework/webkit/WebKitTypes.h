#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace fw::webkit
{

// A view's frame in points of its window.
struct WebViewFrame
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    bool operator==(const WebViewFrame&) const = default;
};

enum class UserScriptInjectionTime
{
    AtDocumentStart, // before the document's own scripts
    AtDocumentEnd,   // once the document has been parsed
};

// A script the web view runs in every document it loads.
struct UserScript
{
    std::string source;
    UserScriptInjectionTime injectionTime = UserScriptInjectionTime::AtDocumentStart;
    bool forMainFrameOnly = true;

    bool operator==(const UserScript&) const = default;
};

// What a page posted to a named message handler; the body as the page's object.
struct ScriptMessage
{
    std::string name;
    nlohmann::json body;
};

} // namespace fw::webkit
