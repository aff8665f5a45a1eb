#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "framework/vst3/ComponentHandler.h"
#include "framework/vst3/ComponentHandler3.h"
#include "support/FakeContextMenu.h"

namespace fw
{

// A host's component handler for tests, with or without the context-menu extension. It
// records every menu asked of it and counts the references it handed out and got back;
// its calls and its menu's go into one log, in order. Giving back a reference it did not
// hand out fails the running test.
class FakeComponentHandler final : public vst3::ComponentHandler, public vst3::ComponentHandler3
{
public:
    enum class Extension
    {
        Offered,
        Refused,      // the query fails
        OkButNone,    // the query succeeds without giving the interface
    };

    struct MenuRequest
    {
        vst3::PlugView* view = nullptr;
        std::optional<vst3::ParamID> paramId;
    };

    explicit FakeComponentHandler(Extension extension = Extension::Offered) noexcept
        : mExtension(extension), mMenu(mCalls)
    {
    }

    vst3::TResult queryComponentHandler3(vst3::ComponentHandler3*& object) override;
    vst3::ContextMenu* createContextMenu(vst3::PlugView* view, const vst3::ParamID* paramId) override;
    std::uint32_t release() override;

    // Whether createContextMenu gives a menu (the default) or null.
    void setGivesMenu(bool gives) noexcept { mGivesMenu = gives; }

    int queries() const noexcept { return mQueries; }
    // "query", "create", "popup", "release menu", "release handler", as they happened.
    const HostCallLog& calls() const noexcept { return mCalls; }
    const std::vector<MenuRequest>& menuRequests() const noexcept { return mMenuRequests; }
    FakeContextMenu& menu() noexcept { return mMenu; }
    // References handed out and not given back, the menu's included.
    int outstandingReferences() const noexcept { return mReferences + mMenu.outstandingReferences(); }

private:
    Extension mExtension;
    bool mGivesMenu = true;
    int mQueries = 0;
    int mReferences = 0;
    std::vector<MenuRequest> mMenuRequests;
    HostCallLog mCalls; // before mMenu, which keeps a reference to it
    FakeContextMenu mMenu;
};

} // namespace fw
