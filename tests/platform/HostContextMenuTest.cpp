// The host's parameter menu against a recording host: what reaches the host, where the
// menu pops up, and that every interface the host hands out is given back.
#include "platform/HostContextMenu.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "framework/vst3/Vst3Types.h"
#include "support/FakeComponentHandler.h"

namespace
{
using fw::FakeComponentHandler;
using fw::Platform;
using fw::PluginFormat;
using Point = HostContextMenu::Point;

// Two VST3 instances that differ only in platform, plus an AAX one; the platform picks the
// coordinate rule and the format decides whether a host is kept at all.
constexpr fw::InstanceInfo kVst3Windows{PluginFormat::Vst3, Platform::Windows};
constexpr fw::InstanceInfo kVst3Mac{PluginFormat::Vst3, Platform::MacOS};
constexpr fw::InstanceInfo kAaxWindows{PluginFormat::Aax, Platform::Windows};

// The data of kMsgVST3Host: the handler's address, then the view's.
std::array<unsigned char, 16> hostData(fw::vst3::ComponentHandler* handler, fw::vst3::PlugView* view)
{
    // Sixteen zeroed bytes: the handler pointer's bytes fill the first eight and the view
    // pointer's the next eight, so a null view leaves zeros in the second half.
    std::array<unsigned char, 16> data{};
    std::memcpy(data.data(), &handler, 8);
    std::memcpy(data.data() + 8, &view, 8);
    return data;
}

// Sends the host message the way the framework would, with the whole 16-byte buffer, and returns
// whether the menu accepted the message and kept both pointers.
bool keepHost(HostContextMenu& menu, fw::vst3::ComponentHandler* handler, fw::vst3::PlugView* view)
{
    const auto data = hostData(handler, view);
    return menu.OnArbitraryMsgFromUI(fw::vst3::kMsgVST3Host, 0, static_cast<int>(data.size()), data.data());
}
} // namespace

TEST(HostContextMenuPosition, CssPixelsArePointsOnMacAndScaledPixelsOnWindows)
{
    // Each case gives the same CSS point to both platforms. macOS truncates x and y toward zero
    // without scaling, while Windows multiplies by dpr first and then truncates: 100.7 x 1.25 is
    // 125.875, giving 125, and -3.7 x 2 is -7.4, giving -7.
    struct Case
    {
        float x, y, dpr;
        Point mac, windows;
    };
    // Beyond the int range even before scaling, so both platforms clamp to INT_MAX and INT_MIN;
    // the 1.5e9 case fits unscaled on macOS but doubles past INT_MAX on Windows.
    constexpr float kHuge = 3.0e9f;
    const std::vector<Case> cases = {
        {100.7f, 50.2f, 2.0f, {100, 50}, {201, 100}},
        {100.7f, 50.2f, 1.0f, {100, 50}, {100, 50}},
        {100.7f, 50.2f, 1.25f, {100, 50}, {125, 62}},
        // 5.6 x 1.25 is 7 in single precision, just below 7 in double.
        {5.6f, 5.6f, 1.25f, {5, 5}, {7, 7}},
        {-3.7f, -0.5f, 2.0f, {-3, 0}, {-7, -1}},
        {kHuge, -kHuge, 1.0f, {INT_MAX, INT_MIN}, {INT_MAX, INT_MIN}},
        {1.5e9f, 10.0f, 2.0f, {1500000000, 10}, {INT_MAX, 20}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " at " << c.dpr);
        EXPECT_EQ(HostContextMenu::popupPosition(c.x, c.y, c.dpr, Platform::MacOS), c.mac);
        EXPECT_EQ(HostContextMenu::popupPosition(c.x, c.y, c.dpr, Platform::Windows), c.windows);
    }
}

TEST(HostContextMenuHost, OnlyTheFrameworksMessageWithTwoPointersKeepsTheHost)
{
    HostContextMenu menu(kVst3Windows);
    FakeComponentHandler first, second;
    fw::vst3::PlugView view1(1024, 768), view2(800, 600);

    ASSERT_TRUE(keepHost(menu, &first, &view1));
    EXPECT_EQ(menu.componentHandler(), &first);
    EXPECT_EQ(menu.plugView(), &view1);

    const auto data = hostData(&second, &view2);
    // Only exactly 16 bytes of data under kMsgVST3Host are accepted: 8 bytes, 17 bytes, null data
    // and another message id are all refused, and the pair kept before stays.
    EXPECT_FALSE(menu.OnArbitraryMsgFromUI(fw::vst3::kMsgVST3Host, 0, 8, data.data()));
    EXPECT_FALSE(menu.OnArbitraryMsgFromUI(fw::vst3::kMsgVST3Host, 0, 17, data.data()));
    EXPECT_FALSE(menu.OnArbitraryMsgFromUI(fw::vst3::kMsgVST3Host, 0, 16, nullptr));
    EXPECT_FALSE(menu.OnArbitraryMsgFromUI(12, 0, 16, data.data()));
    EXPECT_EQ(menu.componentHandler(), &first);
    EXPECT_EQ(menu.plugView(), &view1);

    EXPECT_TRUE(keepHost(menu, &second, &view2)) << "a later view replaces both";
    EXPECT_EQ(menu.componentHandler(), &second);
    EXPECT_EQ(menu.plugView(), &view2);
}

TEST(HostContextMenuHost, AnAaxInstanceKeepsNothingAndOpensNothing)
{
    HostContextMenu menu(kAaxWindows);
    FakeComponentHandler handler;
    fw::vst3::PlugView view(1024, 768);
    // An AAX instance refuses the host message, so it holds no handler and the later right-click
    // never queries the handler it was offered.
    EXPECT_FALSE(keepHost(menu, &handler, &view));
    EXPECT_EQ(menu.componentHandler(), nullptr);
    menu.OnContextMenuFromUI(0, 10.0f, 10.0f, 1.0f);
    EXPECT_EQ(handler.queries(), 0);
}

TEST(HostContextMenuClick, WithoutAHostARightClickDoesNothing)
{
    HostContextMenu menu(kVst3Windows);
    menu.OnContextMenuFromUI(0, 10.0f, 10.0f, 1.0f); // must not touch anything

    FakeComponentHandler handler;
    // A null view is still accepted along with the handler, yet the click stops before asking the
    // handler for anything.
    EXPECT_TRUE(keepHost(menu, &handler, nullptr));
    menu.OnContextMenuFromUI(0, 10.0f, 10.0f, 1.0f);
    EXPECT_EQ(handler.queries(), 0) << "no view to show a menu in";
}

TEST(HostContextMenuClick, EachHostAnswerIsUsedInOrderAndEveryInterfaceGivenBack)
{
    using Calls = fw::HostCallLog;
    // The menu is popped up before it is given back, and the handler is given back last.
    const Calls menuShown = {"query", "create", "popup", "release menu", "release handler"};
    // One row per host behaviour: which calls the fake handler records, where the menu pops up,
    // and which parameter id the request names.
    struct Case
    {
        const char* what;
        fw::InstanceInfo flavour;
        FakeComponentHandler::Extension extension;
        bool givesMenu;
        int paramIdx;
        Calls calls;
        std::vector<fw::FakeContextMenu::Popup> popups;
        std::optional<fw::vst3::ParamID> paramId;
    };
    // Every click is at 100.7, 50.2 with dpr 2, so Windows pops up at 201, 100 and macOS at 100,
    // 50. A paramIdx of -1 sends no parameter id, and when the extension is refused, or reported
    // as success with nothing, only the query is made and nothing is released.
    const std::vector<Case> cases = {
        {"a menu for the parameter", kVst3Windows, FakeComponentHandler::Extension::Offered, true, 7, menuShown,
         {{201, 100}}, 7u},
        {"a menu without a parameter", kVst3Windows, FakeComponentHandler::Extension::Offered, true, -1, menuShown,
         {{201, 100}}, {}},
        {"a menu for the parameter on macOS", kVst3Mac, FakeComponentHandler::Extension::Offered, true, 3, menuShown,
         {{100, 50}}, 3u},
        {"a menu without a parameter on macOS", kVst3Mac, FakeComponentHandler::Extension::Offered, true, -1, menuShown,
         {{100, 50}}, {}},
        {"no menu from the host", kVst3Windows, FakeComponentHandler::Extension::Offered, false, 7,
         {"query", "create", "release handler"}, {}, 7u},
        {"no extension", kVst3Windows, FakeComponentHandler::Extension::Refused, true, 7, {"query"}, {}, {}},
        {"success without the extension", kVst3Windows, FakeComponentHandler::Extension::OkButNone, true, 7,
         {"query"}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HostContextMenu menu(c.flavour);
        FakeComponentHandler handler(c.extension);
        handler.setGivesMenu(c.givesMenu);
        fw::vst3::PlugView view(1024, 768);
        ASSERT_TRUE(keepHost(menu, &handler, &view));

        menu.OnContextMenuFromUI(c.paramIdx, 100.7f, 50.2f, 2.0f);

        EXPECT_EQ(handler.calls(), c.calls);
        // More than one recorded call means the host got past the query to creating a menu, and
        // that menu must have been requested exactly once.
        const bool asked = c.calls.size() > 1;
        ASSERT_EQ(handler.menuRequests().size(), asked ? 1u : 0u);
        if (asked)
        {
            EXPECT_EQ(handler.menuRequests()[0].view, &view);
            EXPECT_EQ(handler.menuRequests()[0].paramId, c.paramId);
        }
        EXPECT_EQ(handler.menu().popups(), c.popups);
        // Every interface the handler handed out must have been released, whichever path the case
        // took.
        EXPECT_EQ(handler.outstandingReferences(), 0);
    }
}
