#pragma once

#include <string>

#include "framework/plugin/ByteChunk.h"

namespace fw
{

// One of the framework's own preset slots: a name and the plug-in state stored in it.
struct PresetSlot
{
    bool used = false;
    std::string name;
    ByteChunk state;
};

} // namespace fw
