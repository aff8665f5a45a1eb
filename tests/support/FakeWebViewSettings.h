/*
 * Every setter goes through record, which either rejects the change while failing or stores the
 * value in that switch's own field of Switches. Tests read all of them at once through switches(),
 * and the fake core view turns failure on and off here together with its own flag.
 */
#pragma once

#include <optional>

#include "framework/webview2/WebViewSettings.h"

namespace fw
{

// Records each switch as it was last set; a switch never set stays empty. When failing,
// every call reports an error and changes nothing.
class FakeWebViewSettings final : public WebViewSettings
{
public:
    // Each field is optional, so a test can tell a switch never set apart from one set to false.
    struct Switches
    {
        std::optional<bool> scripts;
        std::optional<bool> defaultScriptDialogs;
        std::optional<bool> webMessages;
        std::optional<bool> defaultContextMenus;
        std::optional<bool> devTools;
    };

    HResult setScriptsEnabled(bool enabled) override { return record(mSwitches.scripts, enabled); }
    HResult setDefaultScriptDialogsEnabled(bool enabled) override
    {
        return record(mSwitches.defaultScriptDialogs, enabled);
    }
    HResult setWebMessagesEnabled(bool enabled) override { return record(mSwitches.webMessages, enabled); }
    HResult setDefaultContextMenusEnabled(bool enabled) override
    {
        return record(mSwitches.defaultContextMenus, enabled);
    }
    HResult setDevToolsEnabled(bool enabled) override { return record(mSwitches.devTools, enabled); }

    const Switches& switches() const noexcept { return mSwitches; }
    // Turning failure off again keeps every switch recorded before or between failures.
    void setFailing(bool failing) noexcept { mFailing = failing; }

private:
    HResult record(std::optional<bool>& target, bool enabled) noexcept
    {
        // Returns before assigning, so a switch set earlier keeps its old value while failing.
        if (mFailing)
            return kFailed;
        target = enabled;
        return kOk;
    }

    Switches mSwitches;
    bool mFailing = false;
};

} // namespace fw
