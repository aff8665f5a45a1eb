#pragma once

#include <chrono>

#include "framework/plugin/PluginBase.h"

namespace fw
{

// The framework's idle timer, driven by the host's user-interface loop: polled with
// the time, it ticks the plug-in (hostIdle) every kInterval. A tick that is late by
// more than an interval is not made up with a burst; the next one keeps the rhythm.
class IdleTimer
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kInterval{PluginBase::kIdleIntervalMs};

    // The first tick is due one interval after start.
    IdleTimer(PluginBase& plugin, Clock::time_point start) noexcept;

    Clock::time_point due() const noexcept { return mDue; }
    // Ticks when due; returns whether it ticked.
    bool poll(Clock::time_point now);

private:
    PluginBase& mPlugin;
    Clock::time_point mDue;
};

} // namespace fw
