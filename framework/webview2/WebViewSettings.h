#pragma once

#include "framework/webview2/WebViewEvents.h"

namespace fw
{

// The switches of a Windows web view that the editor sets when the view is created.
class WebViewSettings
{
public:
    virtual ~WebViewSettings() = default;

    virtual HResult setScriptsEnabled(bool enabled) = 0;
    virtual HResult setDefaultScriptDialogsEnabled(bool enabled) = 0;
    virtual HResult setWebMessagesEnabled(bool enabled) = 0;
    virtual HResult setDefaultContextMenusEnabled(bool enabled) = 0;
    virtual HResult setDevToolsEnabled(bool enabled) = 0;
};

} // namespace fw
