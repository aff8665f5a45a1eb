#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace fw
{

// Result of a Windows web-view call or event handler: kOk is success, anything else an error.
using HResult = std::int32_t;
inline constexpr HResult kOk = 0;
inline constexpr HResult kFailed = -1;

// Identifies one event-handler registration on a web view.
using EventToken = std::int64_t;

// What the page posted, in the web view's JSON form of it (UTF-16).
struct WebMessageArgs
{
    std::u16string json;
};

// A navigation about to start; setting cancel stops it.
struct NavigationStartingArgs
{
    std::string address;
    bool cancel = false;
};

struct NavigationCompletedArgs
{
    bool succeeded = false;
};

// The page asked for a new window; setting handled keeps the web view from opening one.
struct NewWindowArgs
{
    std::string address;
    bool handled = false;
};

class CoreWebView;

// Called on the user-interface thread with the web view that raised the event.
template <class Args>
using EventHandler = std::function<HResult(CoreWebView& sender, Args& args)>;

} // namespace fw
