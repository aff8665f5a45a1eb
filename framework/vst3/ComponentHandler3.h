#pragma once

#include "framework/vst3/ContextMenu.h"
#include "framework/vst3/HostInterface.h"
#include "framework/vst3/PlugView.h"
#include "framework/vst3/Vst3Types.h"

namespace fw::vst3
{

// The host's extension of its component handler that offers context menus.
class ComponentHandler3 : public HostInterface
{
public:
    // A menu for the parameter (none for a menu without a parameter) in the given view,
    // with a reference for the caller; null when the host offers none.
    virtual ContextMenu* createContextMenu(PlugView* view, const ParamID* paramId) = 0;
};

} // namespace fw::vst3
