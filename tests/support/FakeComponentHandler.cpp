#include "support/FakeComponentHandler.h"

namespace fw
{

vst3::TResult FakeComponentHandler::queryComponentHandler3(vst3::ComponentHandler3*& object)
{
    ++mQueries;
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
    mMenuRequests.push_back({view, paramId ? std::optional<vst3::ParamID>(*paramId) : std::nullopt});
    if (!mGivesMenu)
        return nullptr;
    mMenu.addReference();
    return &mMenu;
}

std::uint32_t FakeComponentHandler::release()
{
    --mReferences;
    return static_cast<std::uint32_t>(mReferences < 0 ? 0 : mReferences);
}

} // namespace fw
