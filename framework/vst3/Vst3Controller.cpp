/*
 * Makes the VST3 editor view and hands the plug-in the host's component handler and that view as
 * raw pointers in one message.
 */
#include "framework/vst3/Vst3Controller.h"

#include <array>
#include <cstring>

#include "framework/plugin/PluginBase.h"
#include "framework/vst3/Vst3Types.h"

namespace fw::vst3
{

PlugView* Vst3Controller::createView(std::string_view type)
{
    if (type != kEditorViewType || !mPlugin.config().hasEditor)
        return nullptr;
    const auto size = mPlugin.editorSize();
    // Replaces and destroys any earlier view.
    mView = std::make_unique<PlugView>(size.width, size.height);

    // The handler pointer comes first, then the view pointer; the rest of the zeroed buffer stays
    // zero.
    std::array<unsigned char, kVst3HostDataSize> data{};
    ComponentHandler* handler = mComponentHandler;
    PlugView* view = mView.get();
    std::memcpy(data.data(), &handler, sizeof handler);
    std::memcpy(data.data() + sizeof handler, &view, sizeof view);
    mPlugin.OnArbitraryMsgFromUI(kMsgVST3Host, 0, kVst3HostDataSize, data.data());
    return mView.get();
}

} // namespace fw::vst3
