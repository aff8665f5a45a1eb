#pragma once

#include <memory>

#include "framework/plugin/InstanceInfo.h"
#include "framework/plugin/PluginBase.h"

namespace fw
{

// Builds one instance of the plug-in. Defined by the plug-in's library, not here.
std::unique_ptr<PluginBase> createPluginInstance(const InstanceInfo& info);

// What a format's entry code calls for every instance a host opens: instances are
// created one at a time under a process-wide lock. An exception thrown by the plug-in's
// construction releases the lock and passes on to the caller.
std::unique_ptr<PluginBase> makePlugin(const InstanceInfo& info);

} // namespace fw
