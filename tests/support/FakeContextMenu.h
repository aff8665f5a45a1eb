#pragma once

#include <cstdint>
#include <vector>

#include "framework/vst3/ContextMenu.h"

namespace fw
{

// A host's context menu for tests: records where it was popped up and counts references.
class FakeContextMenu final : public vst3::ContextMenu
{
public:
    struct Popup
    {
        int x = 0;
        int y = 0;

        bool operator==(const Popup&) const = default;
    };

    vst3::TResult popup(int x, int y) override
    {
        mPopups.push_back({x, y});
        return vst3::kResultOk;
    }
    std::uint32_t release() override
    {
        --mReferences;
        return static_cast<std::uint32_t>(mReferences < 0 ? 0 : mReferences);
    }

    void addReference() noexcept { ++mReferences; }
    int outstandingReferences() const noexcept { return mReferences; }
    const std::vector<Popup>& popups() const noexcept { return mPopups; }

private:
    int mReferences = 0;
    std::vector<Popup> mPopups;
};

} // namespace fw
