#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/webkit/ScriptMessageHandler.h"
#include "framework/webkit/WebKitTypes.h"

namespace fw::webkit
{

// The scripts a web view runs in its documents and the handlers its pages post to.
class UserContentController
{
public:
    // No ownership is taken; the handler must stay until it is removed.
    void addScriptMessageHandler(ScriptMessageHandler& handler, std::string_view name);
    void removeScriptMessageHandler(std::string_view name);
    void addUserScript(UserScript script) { mUserScripts.push_back(std::move(script)); }

    const std::vector<UserScript>& userScripts() const noexcept { return mUserScripts; }
    bool hasScriptMessageHandler(std::string_view name) const;

    // What the web view does when a page posts to a name: hands the message to the
    // handler registered under it. Returns false when there is none.
    bool deliver(const ScriptMessage& message) const;

private:
    std::map<std::string, ScriptMessageHandler*, std::less<>> mHandlers;
    std::vector<UserScript> mUserScripts;
};

} // namespace fw::webkit
