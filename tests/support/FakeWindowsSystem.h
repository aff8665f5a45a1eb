#pragma once

#include <string>
#include <vector>

#include "framework/os/WindowsSystem.h"

namespace fw
{

// Records the key-downs posted and the addresses handed to the system, and answers the
// connection check and the "open" action as a test sets them (both true at first).
class FakeWindowsSystem final : public WindowsSystem
{
public:
    struct KeyDown
    {
        WindowHandle window = 0;
        int virtualKey = 0;

        bool operator==(const KeyDown&) const = default;
    };

    void postKeyDown(WindowHandle window, int virtualKey) override { mKeyDowns.push_back({window, virtualKey}); }
    bool openWithSystem(const std::string& address) override
    {
        mOpenRequests.push_back(address);
        return mOpenSucceeds;
    }
    bool isInternetConnected() override { return mConnected; }

    void setConnected(bool connected) noexcept { mConnected = connected; }
    void setOpenSucceeds(bool succeeds) noexcept { mOpenSucceeds = succeeds; }

    const std::vector<KeyDown>& keyDowns() const noexcept { return mKeyDowns; }
    const std::vector<std::string>& openRequests() const noexcept { return mOpenRequests; }

private:
    std::vector<KeyDown> mKeyDowns;
    std::vector<std::string> mOpenRequests;
    bool mConnected = true;
    bool mOpenSucceeds = true;
};

} // namespace fw
