/*
 * Implements the fake view's registrations and events. Every registration goes through add, which
 * refuses it while failing and otherwise stores the handler and hands out the next token. Every
 * event goes through raise, which calls that event's handlers in registration order and returns
 * the argument object. setFailing switches the view and its settings together.
 */
#include "support/FakeCoreWebView.h"

#include <utility>

namespace fw
{

HResult FakeCoreWebView::addDocumentCreatedScript(const std::string& script)
{
    // While failing, the script is not stored, so documentScripts lists only the scripts that were
    // accepted.
    if (mFailing)
        return kFailed;
    mScripts.push_back(script);
    return kOk;
}

std::optional<EventToken> FakeCoreWebView::addWebMessageHandler(EventHandler<WebMessageArgs> handler)
{
    return add(mWebMessageHandlers, std::move(handler));
}

std::optional<EventToken> FakeCoreWebView::addNavigationStartingHandler(EventHandler<NavigationStartingArgs> handler)
{
    return add(mNavigationStartingHandlers, std::move(handler));
}

std::optional<EventToken> FakeCoreWebView::addNavigationCompletedHandler(
    EventHandler<NavigationCompletedArgs> handler)
{
    return add(mNavigationCompletedHandlers, std::move(handler));
}

std::optional<EventToken> FakeCoreWebView::addNewWindowHandler(EventHandler<NewWindowArgs> handler)
{
    return add(mNewWindowHandlers, std::move(handler));
}

void FakeCoreWebView::setFailing(bool failing) noexcept
{
    mFailing = failing;
    // The settings share the flag, so a failing view also rejects every switch change.
    mSettings.setFailing(failing);
}

std::size_t FakeCoreWebView::handlerCount() const noexcept
{
    return mWebMessageHandlers.size() + mNavigationStartingHandlers.size() + mNavigationCompletedHandlers.size() +
           mNewWindowHandlers.size();
}

void FakeCoreWebView::postWebMessage(std::u16string json)
{
    raise(mWebMessageHandlers, WebMessageArgs{std::move(json)});
}

NavigationStartingArgs FakeCoreWebView::startNavigation(std::string address)
{
    return raise(mNavigationStartingHandlers, NavigationStartingArgs{std::move(address)});
}

void FakeCoreWebView::completeNavigation(bool succeeded)
{
    raise(mNavigationCompletedHandlers, NavigationCompletedArgs{succeeded});
}

NewWindowArgs FakeCoreWebView::requestNewWindow(std::string address)
{
    return raise(mNewWindowHandlers, NewWindowArgs{std::move(address)});
}

template <class Args>
std::optional<EventToken> FakeCoreWebView::add(Handlers<Args>& handlers, EventHandler<Args> handler)
{
    if (mFailing)
        return std::nullopt;
    handlers.push_back(std::move(handler));
    // Tokens start at 1 because mLastToken starts at 0 and is pre-incremented; a refused
    // registration uses no token, so success, failure, success yields 1 then 2.
    return ++mLastToken;
}

template <class Args>
Args FakeCoreWebView::raise(const Handlers<Args>& handlers, Args args)
{
    // Each handler is passed this view and the one args object; with no handlers registered, args
    // come back exactly as given.
    for (const auto& handler : handlers)
        handler(*this, args);
    return args;
}

} // namespace fw
