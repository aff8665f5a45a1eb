/*
 * Relays a right click in the editor page to the VST3 host's own parameter menu.
 * OnArbitraryMsgFromUI must first keep the host's component handler and plug view.
 * OnContextMenuFromUI then asks the handler's third interface for a menu and pops it up at the
 * position popupPosition converts.
 */
#include "platform/HostContextMenu.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "framework/vst3/Vst3Types.h"

namespace
{
// Truncates toward zero within the range of int, so that the conversion is always defined.
int truncateToInt(float value) noexcept
{
    // NaN has no integer value and would make the cast undefined, so it becomes 0.
    if (std::isnan(value))
        return 0;
    const double limited = std::clamp(static_cast<double>(value), static_cast<double>(INT_MIN),
                                      static_cast<double>(INT_MAX));
    return static_cast<int>(limited);
}
} // namespace

bool HostContextMenu::OnArbitraryMsgFromUI(int msgTag, int /*ctrlTag*/, int dataSize, const void* data)
{
    if (mFlavour.format != fw::PluginFormat::Vst3)
        return false;
    if (msgTag != fw::vst3::kMsgVST3Host || dataSize != fw::vst3::kVst3HostDataSize || data == nullptr)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The payload holds the component handler pointer followed by the plug view pointer, copied
    // byte for byte.
    std::memcpy(&mComponentHandler, bytes, sizeof mComponentHandler);
    std::memcpy(&mPlugView, bytes + sizeof mComponentHandler, sizeof mPlugView);
    return true;
}

void HostContextMenu::OnContextMenuFromUI(int paramIdx, float x, float y, float dpr)
{
    if (mFlavour.format != fw::PluginFormat::Vst3 || mComponentHandler == nullptr || mPlugView == nullptr)
        return;
    fw::vst3::ComponentHandler3* handler = nullptr;
    if (mComponentHandler->queryComponentHandler3(handler) != fw::vst3::kResultOk || handler == nullptr)
        return;

    const auto paramId = static_cast<fw::vst3::ParamID>(paramIdx);
    // A negative index asks for a menu for no parameter, passing nullptr instead of the converted
    // id.
    if (fw::vst3::ContextMenu* menu = handler->createContextMenu(mPlugView, paramIdx < 0 ? nullptr : &paramId))
    {
        const Point at = popupPosition(x, y, dpr, mFlavour.platform);
        menu->popup(at.x, at.y);
        menu->release();
    }
    handler->release();
}

HostContextMenu::Point HostContextMenu::popupPosition(float x, float y, float dpr, fw::Platform platform) noexcept
{
    if (platform == fw::Platform::MacOS)
        return {truncateToInt(x), truncateToInt(y)};
    // A click at (10.7, 5.2) with dpr 2 gives (21, 10) here, but (10, 5) on macOS.
    return {truncateToInt(x * dpr), truncateToInt(y * dpr)};
}
