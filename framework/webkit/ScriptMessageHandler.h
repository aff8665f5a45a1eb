#pragma once

#include "framework/webkit/WebKitTypes.h"

namespace fw::webkit
{

// Receives what pages post to the names it is registered under, on the main thread.
class ScriptMessageHandler
{
public:
    virtual ~ScriptMessageHandler() = default;

    virtual void didReceiveScriptMessage(const ScriptMessage& message) = 0;
};

} // namespace fw::webkit
