/*
 * Guards instance creation with one mutex, built on first use so the start-up order of static
 * objects does not matter.
 */
#include "framework/plugin/PluginFactory.h"

#include <mutex>

namespace fw
{

namespace
{
std::mutex& factoryMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

std::unique_ptr<PluginBase> makePlugin(const InstanceInfo& info)
{
    const std::lock_guard lock(factoryMutex());
    return createPluginInstance(info);
}

} // namespace fw
