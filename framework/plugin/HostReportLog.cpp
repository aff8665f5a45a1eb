/*
 * Guards a bounded log with one mutex. reports returns a copy taken under the lock, so callers
 * read it after the lock is released.
 */
#include "framework/plugin/HostReportLog.h"

namespace fw
{

void HostReportLog::add(const HostParamReport& report)
{
    const std::lock_guard lock(mMutex);
    mReports.add(report);
}

std::vector<HostParamReport> HostReportLog::reports() const
{
    const std::lock_guard lock(mMutex);
    return mReports.entries();
}

void HostReportLog::clear()
{
    const std::lock_guard lock(mMutex);
    mReports.clear();
}

} // namespace fw
