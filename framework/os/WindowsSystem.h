#pragma once

#include <cstdint>
#include <string>

namespace fw
{

using WindowHandle = std::uintptr_t;

// The few Windows calls that the editor's web view makes outside the view itself.
class WindowsSystem
{
public:
    virtual ~WindowsSystem() = default;

    // Posts a key-down message with the virtual-key code and no further parameters.
    virtual void postKeyDown(WindowHandle window, int virtualKey) = 0;

    // Opens the address with the system's "open" action; true when that succeeded.
    virtual bool openWithSystem(const std::string& address) = 0;

    virtual bool isInternetConnected() = 0;
};

} // namespace fw
