#pragma once

#include <cstdint>

namespace fw::vst3
{

// An interface object of the host's. Every object the host hands out through a query
// or a creation call carries a reference that the caller gives back with release.
class HostInterface
{
public:
    virtual ~HostInterface() = default;

    // Returns the references left.
    virtual std::uint32_t release() = 0;
};

} // namespace fw::vst3
