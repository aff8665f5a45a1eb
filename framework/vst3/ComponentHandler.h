#pragma once

#include "framework/vst3/ComponentHandler3.h"
#include "framework/vst3/HostInterface.h"
#include "framework/vst3/Vst3Types.h"

namespace fw::vst3
{

// The host's handler that a VST3 controller reports parameter edits to.
class ComponentHandler : public HostInterface
{
public:
    // Asks for the context-menu extension by its interface id. On kResultOk `object`
    // holds it with a reference for the caller (or null, from a careless host);
    // otherwise, typically kNoInterface, the host does not have it.
    virtual TResult queryComponentHandler3(ComponentHandler3*& object) = 0;
};

} // namespace fw::vst3
