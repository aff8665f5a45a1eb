/*
 * Implements the fake handler's three host calls, each of which appends its name to the shared
 * call log. The query answers according to the chosen extension mode and counts a reference only
 * when it hands itself out. createContextMenu records every request and hands out the one shared
 * menu with an added reference, unless menus are switched off. release gives back a reference and
 * fails the test if none is outstanding.
 */
#include "support/FakeComponentHandler.h"

#include <gtest/gtest.h>

namespace fw
{

vst3::TResult FakeComponentHandler::queryComponentHandler3(vst3::ComponentHandler3*& object)
{
    ++mQueries;
    mCalls.push_back("query");
    // Cleared first, so the refusing and OkButNone modes both leave the caller with null.
    object = nullptr;
    switch (mExtension)
    {
    case Extension::Offered:
        object = this;
        ++mReferences;
        return vst3::kResultOk;
    case Extension::OkButNone:
        return vst3::kResultOk;
    case Extension::Refused:
        break;
    }
    return vst3::kNoInterface;
}

vst3::ContextMenu* FakeComponentHandler::createContextMenu(vst3::PlugView* view, const vst3::ParamID* paramId)
{
    mCalls.push_back("create");
    mMenuRequests.push_back({view, paramId ? std::optional<vst3::ParamID>(*paramId) : std::nullopt});
    if (!mGivesMenu)
        return nullptr;
    mMenu.addReference();
    return &mMenu;
}

std::uint32_t FakeComponentHandler::release()
{
    mCalls.push_back("release handler");
    if (mReferences == 0)
    {
        ADD_FAILURE() << "the handler was released more often than it handed itself out";
        return 0;
    }
    return static_cast<std::uint32_t>(--mReferences);
}

} // namespace fw
