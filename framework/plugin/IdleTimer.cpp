/*
 * Ticks the plug-in once per poll that reaches the due time, then moves the due time forward in
 * whole intervals past now.
 */
#include "framework/plugin/IdleTimer.h"

namespace fw
{

IdleTimer::IdleTimer(PluginBase& plugin, Clock::time_point start) noexcept : mPlugin(plugin), mDue(start + kInterval)
{
}

bool IdleTimer::poll(Clock::time_point now)
{
    if (now < mDue)
        return false;
    mPlugin.hostIdle();
    while (mDue <= now)
        mDue += kInterval;
    return true;
}

} // namespace fw
