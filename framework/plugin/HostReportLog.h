#pragma once

#include <mutex>
#include <vector>

#include "framework/plugin/BoundedLog.h"

namespace fw
{

// One parameter change reported to the host.
struct HostParamReport
{
    int index = 0;
    double normalized = 0.0;

    bool operator==(const HostParamReport&) const = default;
};

// The host's side of parameter reports: what the plug-in told the host, in order, the
// latest only (BoundedLog), so a long session does not grow it. Written and read off the
// audio thread.
class HostReportLog
{
public:
    void add(const HostParamReport& report);
    std::vector<HostParamReport> reports() const;
    void clear();

private:
    mutable std::mutex mMutex;
    BoundedLog<HostParamReport> mReports;
};

} // namespace fw
