#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/vst3/ContextMenu.h"

namespace fw
{

// The calls a host's objects received, in order, shared by the handler and its menu so
// that a test can compare the whole sequence.
using HostCallLog = std::vector<std::string>;

// A host's context menu for tests: records where it was popped up and counts references.
// Every call goes into the shared log; giving back a reference it did not hand out fails
// the running test.
class FakeContextMenu final : public vst3::ContextMenu
{
public:
    struct Popup
    {
        int x = 0;
        int y = 0;

        bool operator==(const Popup&) const = default;
    };

    explicit FakeContextMenu(HostCallLog& log) noexcept : mLog(log) {}

    vst3::TResult popup(int x, int y) override
    {
        mLog.push_back("popup");
        mPopups.push_back({x, y});
        return vst3::kResultOk;
    }
    std::uint32_t release() override
    {
        mLog.push_back("release menu");
        if (mReferences == 0)
        {
            ADD_FAILURE() << "the menu was released more often than the host handed it out";
            return 0;
        }
        return static_cast<std::uint32_t>(--mReferences);
    }

    void addReference() noexcept { ++mReferences; }
    int outstandingReferences() const noexcept { return mReferences; }
    const std::vector<Popup>& popups() const noexcept { return mPopups; }

private:
    HostCallLog& mLog;
    int mReferences = 0;
    std::vector<Popup> mPopups;
};

} // namespace fw
