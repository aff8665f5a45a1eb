// The framework's factory builds instances of this plug-in.
#include "framework/plugin/PluginFactory.h"
#include "plugin/TarvelTolvesKJ8.h"

std::unique_ptr<fw::PluginBase> fw::createPluginInstance(const fw::InstanceInfo& info)
{
    return std::make_unique<TarvelTolvesKJ8>(info);
}
