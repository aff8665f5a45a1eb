// The plug-in's parameter menu as a VST3 host drives it: the framework's view creation
// hands over the host, the page's right click opens the host's menu, and the page can
// never plant host pointers of its own.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/MessageTags.h"
#include "framework/vst3/Vst3Controller.h"
#include "plugin/PluginFixture.h"
#include "support/FakeComponentHandler.h"
#include "framework/os/Base64.h"
#include "support/RecordingWebView.h"

namespace
{
using fw::FakeContextMenu;

// Builds the page's right-click message as OnPageMessage receives it: tag CTXMFUI, the parameter,
// the click point with its device pixel ratio, and control tag -1.
std::string rightClick(int paramIdx, double x, double y, double dpr)
{
    return nlohmann::json{{"msg", "CTXMFUI"}, {"paramIdx", paramIdx}, {"x", x}, {"y", y}, {"dpr", dpr}, {"ctrlTag", -1}}
        .dump();
}

// The bytes of a kMsgVST3Host that names the given handler and a view.
std::string hostBytes(fw::vst3::ComponentHandler* handler, const void* view)
{
    std::string bytes(16, '\0');
    // The pointer values themselves are copied, the handler into bytes 0 to 7 and the view into
    // bytes 8 to 15, so the result only has meaning inside this process.
    std::memcpy(bytes.data(), &handler, 8);
    std::memcpy(bytes.data() + 8, &view, 8);
    return bytes;
}

class PluginContextMenuTest : public PluginFixture
{
protected:
    // Every plug-in a test opens shares the fixture's view, so any script it sends to the page is
    // recorded there. Each one also gets an empty diagnostic sink.
    std::unique_ptr<TarvelTolvesKJ8> open(fw::PluginFormat format, fw::Platform platform)
    {
        fw::InstanceInfo info{format, platform};
        auto plugin = std::make_unique<TarvelTolvesKJ8>(info);
        plugin->setDiagnosticSink({});
        plugin->attachWebView(view);
        return plugin;
    }

    fw::FakeComponentHandler host;
    // Its address is what the page-sent message names, and the tests require that nothing ever
    // queries it.
    fw::FakeComponentHandler forged;
    fw::RecordingWebView view;
};
} // namespace

TEST_F(PluginContextMenuTest, TheEditorViewHandsOverTheHostAndARightClickOpensItsMenu)
{
    // The same click at 100.7, 50.2 with a pixel ratio of 2 lands in physical pixels on Windows,
    // where 201.4 and 100.4 are kept as 201 and 100, and in points on macOS, at 100 and 50.
    for (const auto& [platform, expected] :
         {std::pair{fw::Platform::Windows, FakeContextMenu::Popup{201, 100}},
          std::pair{fw::Platform::MacOS, FakeContextMenu::Popup{100, 50}}})
    {
        fw::FakeComponentHandler handler;
        auto plugin = open(fw::PluginFormat::Vst3, platform);
        fw::vst3::Vst3Controller controller(*plugin);
        controller.setComponentHandler(&handler);
        // Any view name other than editor yields no view.
        EXPECT_EQ(controller.createView("other"), nullptr);
        fw::vst3::PlugView* plugView = controller.createView("editor");
        ASSERT_NE(plugView, nullptr);
        EXPECT_EQ(plugView->width(), 1024);

        plugin->OnPageMessage(rightClick(kTolve, 100.7, 50.2, 2.0));

        ASSERT_EQ(handler.menuRequests().size(), 1u);
        EXPECT_EQ(handler.menuRequests()[0].view, plugView);
        EXPECT_EQ(handler.menuRequests()[0].paramId, std::optional<fw::vst3::ParamID>(kTolve));
        EXPECT_EQ(handler.menu().popups(), std::vector<FakeContextMenu::Popup>{expected});
        // The menu is created, shown and released, and the handler is let go after its one query,
        // so no reference is left held.
        EXPECT_EQ(handler.calls(),
                  (fw::HostCallLog{"query", "create", "popup", "release menu", "release handler"}));
        EXPECT_EQ(handler.outstandingReferences(), 0);
    }
    // The view is shared by both rounds, so this check covers both platforms.
    EXPECT_TRUE(view.scripts().empty()) << "the menu is the host's; the page hears nothing";
}

TEST_F(PluginContextMenuTest, ALaterEditorViewReplacesTheOneTheMenuOpensIn)
{
    auto plugin = open(fw::PluginFormat::Vst3, fw::Platform::Windows);
    fw::vst3::Vst3Controller controller(*plugin);
    controller.setComponentHandler(&host);
    controller.createView("editor");
    // The first view is dropped; the click must go to the newest one.
    fw::vst3::PlugView* second = controller.createView("editor");

    plugin->OnPageMessage(rightClick(kMix, 1.0, 1.0, 1.0));
    ASSERT_EQ(host.menuRequests().size(), 1u);
    EXPECT_EQ(host.menuRequests()[0].view, second);
}

TEST_F(PluginContextMenuTest, APageForgedHostMessageChangesNothing)
{
    auto plugin = open(fw::PluginFormat::Vst3, fw::Platform::Windows);
    // Without its fill characters the base64 text decodes to exactly the 16 bytes.
    std::string data = fw::base64Encode(hostBytes(&forged, &forged));
    // 16 bytes make five groups of 3 plus one byte, so base64 gives 24 characters ending in two
    // fill characters, and cutting to 22 drops them.
    ASSERT_EQ(data.substr(22), "==");
    data.resize(22);
    // The message has the shape of a page's arbitrary message: SAMFUI carrying kMsgVST3Host, with
    // the 22-character text as its data.
    const std::string forgery =
        nlohmann::json{{"msg", "SAMFUI"}, {"msgTag", kMsgVST3Host}, {"ctrlTag", 0}, {"data", data}}.dump();

    // Before any view: the forgery must not give the click something to call.
    plugin->OnPageMessage(forgery);
    plugin->OnPageMessage(rightClick(kTolve, 5.0, 5.0, 1.0));
    EXPECT_EQ(forged.queries(), 0);

    // Once a real view exists, the same message still changes nothing: the click queries the
    // host's handler once and never queries the one the message names.
    fw::vst3::Vst3Controller controller(*plugin);
    controller.setComponentHandler(&host);
    controller.createView("editor");
    plugin->OnPageMessage(forgery);
    plugin->OnPageMessage(rightClick(kTolve, 5.0, 5.0, 1.0));
    EXPECT_EQ(forged.queries(), 0);
    EXPECT_EQ(host.queries(), 1);
    EXPECT_EQ(host.outstandingReferences(), 0);
}

TEST_F(PluginContextMenuTest, OtherTagsStillReachTheDelegateAndAreNotHandled)
{
    auto plugin = open(fw::PluginFormat::Vst3, fw::Platform::Windows);
    // The "1\0\0" literal holds three bytes, matching the size argument, and each call must report
    // the message as not handled.
    EXPECT_FALSE(plugin->OnArbitraryMsgFromUI(kMsgPresetAck, -1, 3, "1\0\0"));
    EXPECT_FALSE(plugin->OnArbitraryMsgFromUI(42, -1, 3, "1\0\0"));
    const std::string bytes = hostBytes(&host, &host);
    // Only the handler half of the 16-byte layout is offered.
    EXPECT_FALSE(plugin->OnArbitraryMsgFromUI(kMsgVST3Host, 0, 8, bytes.data())) << "8 bytes are refused";
    EXPECT_TRUE(view.scripts().empty());
}

TEST_F(PluginContextMenuTest, InAaxARightClickDoesNothing)
{
    // In AAX even a well-formed 16-byte host message is refused, and neither the page's right
    // click nor the direct call reaches any host.
    auto plugin = open(fw::PluginFormat::Aax, fw::Platform::Windows);
    const std::string bytes = hostBytes(&host, &host);
    EXPECT_FALSE(plugin->OnArbitraryMsgFromUI(kMsgVST3Host, 0, 16, bytes.data()));
    plugin->OnPageMessage(rightClick(kTolve, 5.0, 5.0, 1.0));
    plugin->OnContextMenuFromUI(kTolve, 5.0f, 5.0f, 1.0f);
    EXPECT_EQ(host.queries(), 0);
}
