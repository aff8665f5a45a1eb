#pragma once

#include "framework/plugin/InstanceInfo.h"
#include "framework/vst3/ComponentHandler.h"
#include "framework/vst3/PlugView.h"

// The host's own context menu for a parameter, opened by a right click on its control in
// the editor page. Only VST3 hosts offer one: in an AAX instance nothing here acts.
// Everything runs on the user-interface thread.
class HostContextMenu
{
public:
    // A position in the editor view's coordinates.
    struct Point
    {
        int x = 0;
        int y = 0;

        bool operator==(const Point&) const = default;
    };

    explicit HostContextMenu(const fw::InstanceInfo& flavour) noexcept : mFlavour(flavour) {}

    // Keeps the host's component handler and the editor's plug view from the framework's
    // kMsgVST3Host (exactly two pointers of data); returns whether it did. Both are held
    // without a reference, as the host keeps them alive while the editor is open.
    bool OnArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* data);

    // Asks the host for its menu for the parameter (for none when the index is negative)
    // and pops it up at the click, given in the page's CSS pixels. Nothing happens before
    // the host was kept or when it offers no menus.
    void OnContextMenuFromUI(int paramIdx, float x, float y, float dpr);

    // Where a click at (x, y) CSS pixels pops the menu up: the view's points on macOS,
    // physical pixels (times the device pixel ratio, in single precision) on Windows;
    // truncated toward zero and limited to the range of int.
    static Point popupPosition(float x, float y, float dpr, fw::Platform platform) noexcept;

    fw::vst3::ComponentHandler* componentHandler() const noexcept { return mComponentHandler; }
    fw::vst3::PlugView* plugView() const noexcept { return mPlugView; }

private:
    fw::InstanceInfo mFlavour;
    fw::vst3::ComponentHandler* mComponentHandler = nullptr;
    fw::vst3::PlugView* mPlugView = nullptr;
};
