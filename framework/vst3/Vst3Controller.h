#pragma once

#include <memory>
#include <string_view>

#include "framework/vst3/ComponentHandler.h"
#include "framework/vst3/PlugView.h"

namespace fw
{
class PluginBase;
}

namespace fw::vst3
{

// The framework's VST3 controller as far as the editor goes: it keeps the component
// handler the host gives it and makes the editor's view when the host asks for one.
// Everything runs on the user-interface thread.
class Vst3Controller
{
public:
    static constexpr std::string_view kEditorViewType = "editor";

    explicit Vst3Controller(PluginBase& plugin) noexcept : mPlugin(plugin) {}

    Vst3Controller(const Vst3Controller&) = delete;
    Vst3Controller& operator=(const Vst3Controller&) = delete;

    // No reference is taken: the host keeps it alive while the controller exists.
    void setComponentHandler(ComponentHandler* handler) noexcept { mComponentHandler = handler; }

    // For the type "editor", when the plug-in has an editor: a new view of the editor's
    // size, which replaces the one made before, announced to the plug-in with
    // kMsgVST3Host. Null for anything else.
    PlugView* createView(std::string_view type);

private:
    PluginBase& mPlugin;
    ComponentHandler* mComponentHandler = nullptr;
    std::unique_ptr<PlugView> mView;
};

} // namespace fw::vst3
