#pragma once

#include "framework/vst3/HostInterface.h"
#include "framework/vst3/Vst3Types.h"

namespace fw::vst3
{

// A context menu the host made; it holds only the host's own items.
class ContextMenu : public HostInterface
{
public:
    // Shows the menu at a position in the editor view's coordinates and returns when the
    // user has chosen or dismissed; the host carries out the choice itself.
    virtual TResult popup(int x, int y) = 0;
};

} // namespace fw::vst3
