#pragma once

namespace fw::webkit
{

// Told about a web view's navigations, on the main thread.
class NavigationDelegate
{
public:
    virtual ~NavigationDelegate() = default;

    virtual void didFinishNavigation() = 0;
};

} // namespace fw::webkit
