/*
 * Maps message names to handler pointers, filled and emptied by name, which deliver looks up to
 * pass a page's message on; the std::less<> comparator lets string_view names be found without
 * building a string.
 */
#include "framework/webkit/UserContentController.h"

namespace fw::webkit
{

void UserContentController::addScriptMessageHandler(ScriptMessageHandler& handler, std::string_view name)
{
    // A second handler under the same name replaces the first.
    mHandlers.insert_or_assign(std::string(name), &handler);
}

void UserContentController::removeScriptMessageHandler(std::string_view name)
{
    if (const auto found = mHandlers.find(name); found != mHandlers.end())
        mHandlers.erase(found);
}

bool UserContentController::hasScriptMessageHandler(std::string_view name) const
{
    return mHandlers.find(name) != mHandlers.end();
}

bool UserContentController::deliver(const ScriptMessage& message) const
{
    const auto found = mHandlers.find(message.name);
    if (found == mHandlers.end())
        return false;
    found->second->didReceiveScriptMessage(message);
    return true;
}

} // namespace fw::webkit
