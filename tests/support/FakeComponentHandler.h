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
// records every menu asked of it and counts the references it handed out and got back.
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

    explicit FakeComponentHandler(Extension extension = Extension::Offered) noexcept : mExtension(extension) {}

    vst3::TResult queryComponentHandler3(vst3::ComponentHandler3*& object) override;
    vst3::ContextMenu* createContextMenu(vst3::PlugView* view, const vst3::ParamID* paramId) override;
    std::uint32_t release() override;

    // Whether createContextMenu gives a menu (the default) or null.
    void setGivesMenu(bool gives) noexcept { mGivesMenu = gives; }

    int queries() const noexcept { return mQueries; }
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
    FakeContextMenu mMenu;
};

} // namespace fw
