// The editor delegate's handling of what the page posts, and the framework entries
// behind it.
#include <gtest/gtest.h>

#include <cfloat>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TestPlugin.h"
#include "support/FakeWindowsSystem.h"
#include "support/PageMessages.h"
#include "support/PageScripts.h"
#include "support/RecordingWebView.h"

using pagemessages::samfui;
using testplugin::TestPlugin;

namespace
{
// Handle given to the plug-in as its host window in SetUp; the space-key test expects each
// forwarded key-down to be posted to exactly this handle.
constexpr fw::WindowHandle kHostWindow = 0x2A;
// Command tag for which OnArbitraryMsgFromUI throws. The malformed-message test uses it to check
// that an exception from a command does not stop the next message from being handled.
constexpr int kThrowingTag = 666;

// Records what the page's messages reach besides the base's own recording.
class PagePlugin final : public TestPlugin
{
public:
    // One command delivered by a SAMFUI message. It holds both tags and the payload as raw bytes,
    // so zero bytes inside or at the end of the payload can be compared exactly.
    struct Command
    {
        int msgTag;
        int ctrlTag;
        std::string bytes;
    };
    // Arguments of one context-menu request, kept as the float values the framework converted them
    // to.
    struct ContextMenu
    {
        int paramIdx;
        float x, y, dpr;
    };

    // Built as a VST3 plug-in. The diagnostic sink keeps every line the framework logs, so tests
    // can compare the exact sequence, such as the four lines a JSREADY message produces.
    PagePlugin() : TestPlugin(fw::PluginFormat::Vst3)
    {
        setDiagnosticSink([this](std::string_view line) { lines.emplace_back(line); });
    }

    // Copies exactly dataSize bytes with the pointer-and-length string constructor, which does not
    // stop at a zero byte, so padding zeros survive into the recorded command.
    bool OnArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* data) override
    {
        if (msgTag == kThrowingTag)
            throw std::runtime_error("command failed");
        const auto* bytes = static_cast<const char*>(data);
        commands.push_back({msgTag, ctrlTag, std::string(bytes, static_cast<std::size_t>(dataSize))});
        return true;
    }
    void OnContextMenuFromUI(int paramIdx, float x, float y, float dpr) override
    {
        contextMenus.push_back({paramIdx, x, y, dpr});
    }
    // Records how many scripts the web view had received when the editor opened, so a test can
    // tell whether the parameter document was sent before OnEditorOpened; it records 0 while
    // sentScripts is unset.
    void OnEditorOpened() override { scriptsWhenOpened.push_back(sentScripts ? sentScripts->size() : 0); }
    // Every change that reaches this entry in these tests comes from a page message, so any other
    // source fails the test; the index is logged so each case can expect exactly one change.
    void OnParamChangeUI(int index, fw::ParamSource source) override
    {
        uiChanges.push_back(index);
        EXPECT_EQ(source, fw::ParamSource::Page);
    }

    std::vector<std::string> lines;
    std::vector<Command> commands;
    std::vector<ContextMenu> contextMenus;
    std::vector<int> uiChanges;
    std::vector<std::size_t> scriptsWhenOpened;
    // Non-owning view of the web view's script list, set in SetUp.
    const std::vector<std::string>* sentScripts = nullptr;
};

class PageMessageTest : public ::testing::Test
{
protected:
    // Every test starts with a web view attached and a host window to post keys to. No editor open
    // or JSREADY happens here, so no scripts exist until a test sends them.
    void SetUp() override
    {
        plugin.attachWebView(view);
        plugin.sentScripts = &view.scripts();
        plugin.setHostWindow(system, kHostWindow);
    }

    PagePlugin plugin;
    fw::RecordingWebView view;
    fw::FakeWindowsSystem system;
};

// Puts the global C++ locale back whatever a test did to it.
struct CommaNumpunct : std::numpunct<char>
{
    // Makes the decimal separator a comma. Any formatting that honoured the global C++ locale
    // would then write 0,123457 instead of 0.123457.
    char do_decimal_point() const override { return ','; }
};
// Restores the classic global locale when the scope ends, so an assertion that fails in the locale
// test cannot leave the comma locale in place for later tests.
class GlobalLocaleGuard
{
public:
    ~GlobalLocaleGuard() { std::locale::global(std::locale::classic()); }
};
} // namespace

// One JSREADY message runs the whole start-up sequence: the four logged lines, the ready flag, a
// single script carrying the parameter document, and only then OnEditorOpened.
TEST_F(PageMessageTest, JsReadyAnnouncesItselfThenSendsTheFrameworkParamsBeforeOpening)
{
    plugin.OnPageMessage(R"({"msg":"JSREADY"})");

    EXPECT_EQ(plugin.lines, (std::vector<std::string>{"Received JSREADY message from JavaScript - DOM is ready!",
                                                      "OnWebContentLoaded called!", "WebView is now ready!",
                                                      "Sending params via SendJSONFromDelegate"}));
    EXPECT_TRUE(plugin.pageReady());
    ASSERT_EQ(view.scripts().size(), 1u);
    EXPECT_EQ(plugin.scriptsWhenOpened, std::vector<std::size_t>{1}) << "the document goes before OnEditorOpened";

    const auto message = pagescripts::parseArbitrary(view.scripts()[0]);
    ASSERT_TRUE(message);
    // Tag -1 marks the framework's own parameter document as opposed to a plug-in's message tags.
    EXPECT_EQ(message->tag, -1);
    const auto document = nlohmann::json::parse(message->bytes);
    EXPECT_EQ(document["id"], "params");
    // The document lists all 51 slots, empty ones included, each with its id equal to its
    // position.
    ASSERT_EQ(document["params"].size(), 51u);
    for (int i = 0; i < 51; ++i)
        EXPECT_EQ(document["params"][static_cast<std::size_t>(i)]["id"], i);
    // Keys in byte order; "type" only for defined parameters; a choice has no unit label.
    EXPECT_EQ(document["params"][0].dump(), R"({"default":0.0,"displayType":0,"id":0,"label":"dB","max":12.0,)"
                                            R"("min":-12.0,"name":"Gain","rate":"control","step":0.1,"type":"float"})");
    EXPECT_EQ(document["params"][1].dump(), R"({"default":0.0,"displayType":0,"id":1,"label":"","max":2.0,)"
                                            R"("min":0.0,"name":"Mode","rate":"control","step":1.0,"type":"enum"})");
    // Slot 50 was never defined, so it has no name and no "type" member, and it keeps the empty
    // slot's 0..1 range with step 1.
    EXPECT_EQ(document["params"][50].dump(), R"({"default":0.0,"displayType":0,"id":50,"label":"","max":1.0,)"
                                             R"("min":0.0,"name":"","rate":"control","step":1.0})");
}

// The direct OnWebContentLoaded call logs three lines and sends the document once. JSREADY then
// logs four more lines and sends it again, which gives 7 lines, 2 scripts, and opens seen at 1 and
// 2 scripts.
TEST_F(PageMessageTest, EveryContentLoadedStepSendsAgainAndThePageStaysReady)
{
    plugin.OnWebContentLoaded();
    plugin.OnPageMessage(R"({"msg":"JSREADY"})");
    EXPECT_EQ(view.scripts().size(), 2u);
    EXPECT_EQ(plugin.scriptsWhenOpened, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(plugin.lines.size(), 7u);
    // Closing the editor leaves the page marked ready.
    plugin.OnEditorClosed();
    EXPECT_TRUE(plugin.pageReady());
}

// Both the description text and the sent document must keep a decimal point and fixed six decimals
// while the global C++ locale uses a comma.
TEST_F(PageMessageTest, FrameworkDescriptionsCarrySixDecimalsWhateverTheLocale)
{
    const GlobalLocaleGuard guard;
    std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
    // Name, default, min, max, step and a label of non-ASCII UTF-8 bytes. The default 0.1234567
    // prints as 0.123457, and the step 1e-7 prints as 0.000000, so the page reads a step of 0.
    plugin.param(2).initDouble("Say \"Q\"", 0.1234567, -0.5, 1e6, 1e-7, "Gr\xC3\xBC\xC3\x9F" "e");
    // jsonDescription writes its members in its own fixed order with the quotes in the name
    // escaped, unlike the parsed document that is dumped with sorted keys.
    EXPECT_EQ(plugin.param(2).jsonDescription(2),
              R"({"id":2,"name":"Say \"Q\"","type":"float","min":-0.500000,"max":1000000.000000,)"
              R"("default":0.123457,"rate":"control","step":0.000000,"label":"Gr)"
              "\xC3\xBC\xC3\x9F" R"(e","displayType":0})");

    plugin.OnWebContentLoaded();
    const auto document = nlohmann::json::parse(pagescripts::parseArbitrary(view.scripts()[0])->bytes);
    EXPECT_EQ(document["params"][2]["default"].get<double>(), 0.123457);
    EXPECT_EQ(document["params"][2]["step"].get<double>(), 0.0);
    EXPECT_EQ(document["params"][2]["name"], "Say \"Q\"");
}

// Page values are normalised 0..1. For Gain (-12..12), 0.7542 is stored as -12 + 24*0.7542 =
// 6.1008. Mode (0..2) is stepped, so 0.25 gives 0.5, which rounds away from zero to 1.
// Out-of-range values are clamped before both storing and reporting, a boolean value counts as 1,
// and a fractional index 1.9 is cut to 1, not rounded.
TEST_F(PageMessageTest, PageValuesAreClampedStoredReportedAndHandedOn)
{
    struct Case
    {
        std::string message;
        int index;
        double stored;
        double reported;
    };
    const Case cases[] = {
        {R"({"msg":"SPVFUI","paramIdx":0,"value":0.5})", 0, 0.0, 0.5},
        {R"({"msg":"SPVFUI","paramIdx":0,"value":0.7542})", 0, -12.0 + 24.0 * 0.7542, 0.7542},
        {R"({"msg":"SPVFUI","paramIdx":1,"value":0.3})", 1, 1.0, 0.3}, // stepped: 0.6 rounds to 1
        {R"({"msg":"SPVFUI","paramIdx":1,"value":0.25})", 1, 1.0, 0.25}, // halves away from zero
        {R"({"msg":"SPVFUI","paramIdx":0,"value":1.7})", 0, 12.0, 1.0},
        {R"({"msg":"SPVFUI","paramIdx":0,"value":-3})", 0, -12.0, 0.0},
        {R"({"msg":"SPVFUI","paramIdx":0,"value":true})", 0, 12.0, 1.0},
        {R"({"msg":"SPVFUI","paramIdx":1.9,"value":1})", 1, 2.0, 1.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        // The recordings are cleared per case so that each message must yield exactly one host
        // report, one ParamChange event and one UI change.
        plugin.clearHostReports();
        plugin.events.clear();
        plugin.uiChanges.clear();
        plugin.OnPageMessage(c.message);

        EXPECT_DOUBLE_EQ(plugin.param(c.index).value(), c.stored);
        ASSERT_EQ(plugin.hostReports().size(), 1u);
        // The host receives the clamped normalised value, not the stored real value.
        EXPECT_EQ(plugin.hostReports()[0], (fw::HostParamReport{c.index, c.reported}));
        ASSERT_EQ(plugin.events.size(), 1u);
        EXPECT_EQ(plugin.events[0].call, TestPlugin::Call::ParamChange);
        EXPECT_DOUBLE_EQ(plugin.events[0].paramValue, c.stored);
        EXPECT_EQ(plugin.lastSource, fw::ParamSource::Page);
        EXPECT_EQ(plugin.uiChanges, std::vector<int>{c.index});
    }
}

// Each message must reach no entry at all. The cases cover an index out of range, too large for an
// int, or of the wrong type; a value that is missing, null, a string, or beyond a double's range;
// gestures without a usable index; and context menus with a bad index, a missing dpr or a string
// coordinate.
TEST_F(PageMessageTest, UnusableParameterMessagesAreDropped)
{
    for (const std::string message : {
             R"({"msg":"SPVFUI","paramIdx":51,"value":0.5})",
             R"({"msg":"SPVFUI","paramIdx":-1,"value":0.5})",
             R"({"msg":"SPVFUI","paramIdx":1e10,"value":0.5})",
             R"({"msg":"SPVFUI","paramIdx":"0","value":0.5})",
             R"({"msg":"SPVFUI","paramIdx":0,"value":"0.5"})",
             R"({"msg":"SPVFUI","paramIdx":0,"value":null})",
             R"({"msg":"SPVFUI","paramIdx":0})",
             R"({"msg":"SPVFUI","value":0.5})",
             R"({"msg":"SPVFUI","paramIdx":0,"value":1e999})",
             R"({"msg":"BPCFUI","paramIdx":51})",
             R"({"msg":"EPCFUI"})",
             R"({"msg":"CTXMFUI","paramIdx":99,"x":1,"y":2,"dpr":1})",
             R"({"msg":"CTXMFUI","paramIdx":0,"x":1,"y":2})",
             R"({"msg":"CTXMFUI","paramIdx":0,"x":"1","y":2,"dpr":1})",
         })
    {
        plugin.OnPageMessage(message);
        EXPECT_TRUE(plugin.events.empty()) << message;
    }
    EXPECT_TRUE(plugin.hostReports().empty());
    EXPECT_TRUE(plugin.hostEditorLog().gestures().empty());
    EXPECT_TRUE(plugin.contextMenus.empty());
    EXPECT_DOUBLE_EQ(plugin.param(0).value(), 0.0);
}

// The begin and end gestures for index 3 both arrive; the end message's 3.5 is cut to 3. Only the
// first MIDI message is forwarded, because the others have a status above a byte, a negative data
// byte, or a missing data byte. The extra ctrlTag member does not stop a context menu.
TEST_F(PageMessageTest, GesturesMidiAndContextMenusReachTheirEntries)
{
    plugin.OnPageMessage(R"({"msg":"BPCFUI","paramIdx":3})");
    plugin.OnPageMessage(R"({"msg":"EPCFUI","paramIdx":3.5})");
    plugin.OnPageMessage(R"({"msg":"SMMFUI","statusByte":144,"dataByte1":60,"dataByte2":127})");
    plugin.OnPageMessage(R"({"msg":"SMMFUI","statusByte":256,"dataByte1":60,"dataByte2":127})");
    plugin.OnPageMessage(R"({"msg":"SMMFUI","statusByte":144,"dataByte1":-1,"dataByte2":127})");
    plugin.OnPageMessage(R"({"msg":"SMMFUI","statusByte":144,"dataByte1":60})");
    plugin.OnPageMessage(R"({"msg":"CTXMFUI","paramIdx":7,"x":12.5,"y":-3,"dpr":2,"ctrlTag":-1})");
    plugin.OnPageMessage(R"({"msg":"CTXMFUI","paramIdx":7,"x":1e300,"y":-1e300,"dpr":true})");

    const auto& log = plugin.hostEditorLog();
    EXPECT_EQ(log.gestures(), (std::vector<fw::EditorHostLog::Gesture>{{3, true}, {3, false}}));
    EXPECT_EQ(log.midi(), (std::vector<fw::EditorHostLog::MidiMessage>{{144, 60, 127}}));
    ASSERT_EQ(plugin.contextMenus.size(), 2u);
    EXPECT_EQ(plugin.contextMenus[0].paramIdx, 7);
    EXPECT_EQ(plugin.contextMenus[0].x, 12.5f);
    EXPECT_EQ(plugin.contextMenus[0].y, -3.0f);
    EXPECT_EQ(plugin.contextMenus[0].dpr, 2.0f);
    // Coordinates beyond a float's range are limited to it rather than converted blindly.
    EXPECT_EQ(plugin.contextMenus[1].x, FLT_MAX);
    EXPECT_EQ(plugin.contextMenus[1].y, -FLT_MAX);
    // A boolean dpr counts as 1, matching how SPVFUI treats a boolean value.
    EXPECT_EQ(plugin.contextMenus[1].dpr, 1.0f);
}

// The expected bytes show a decoded length that follows the text length: four characters give
// three bytes and eight give six. Padding and positions that do not decode stay as zero bytes
// rather than being trimmed, and empty text gives an empty payload.
TEST_F(PageMessageTest, CommandDataIsDecodedWithTheFillKeptAsZeroBytes)
{
    struct Case
    {
        std::string message;
        int msgTag;
        int ctrlTag;
        std::string bytes;
    };
    const Case cases[] = {
        {samfui(8, "READY", 0), 8, 0, std::string("READY\0", 6)},
        {samfui(13, "1"), 13, -1, std::string("1\0\0", 3)},
        {samfui(9, "Drum Bus1", 9), 9, 9, "Drum Bus1"},
        {R"({"msg":"SAMFUI","msgTag":9,"ctrlTag":4,"data":"QUJD$EVG"})", 9, 4, std::string("ABC\0\0\0", 6)},
        {R"({"msg":"SAMFUI","msgTag":11,"ctrlTag":-1,"data":""})", 11, -1, ""},
        {R"({"msg":"SAMFUI","msgTag":11.9,"ctrlTag":true,"data":"MA=="})", 11, 1, std::string("0\0\0", 3)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        plugin.commands.clear();
        plugin.OnPageMessage(c.message);
        ASSERT_EQ(plugin.commands.size(), 1u);
        EXPECT_EQ(plugin.commands[0].msgTag, c.msgTag);
        EXPECT_EQ(plugin.commands[0].ctrlTag, c.ctrlTag);
        EXPECT_EQ(plugin.commands[0].bytes, c.bytes);
    }
}

// Commands missing data, tags, or with data that is not a string, a tag that is a string, or a tag
// outside the int range must all be dropped before OnArbitraryMsgFromUI.
TEST_F(PageMessageTest, CommandsWithoutUsableDataOrTagsReachNothing)
{
    for (const std::string message : {
             R"({"msg":"SAMFUI","msgTag":8,"ctrlTag":0})",
             R"({"msg":"SAMFUI","msgTag":8,"ctrlTag":0,"data":0})",
             R"({"msg":"SAMFUI","msgTag":8,"ctrlTag":0,"data":["UkVBRFk="]})",
             R"({"msg":"SAMFUI","ctrlTag":0,"data":"UkVBRFk="})",
             R"({"msg":"SAMFUI","msgTag":8,"data":"UkVBRFk="})",
             R"({"msg":"SAMFUI","msgTag":"8","ctrlTag":0,"data":"UkVBRFk="})",
             R"({"msg":"SAMFUI","msgTag":4294967304,"ctrlTag":0,"data":"UkVBRFk="})",
             R"({"msg":"SAMFUI","msgTag":8,"ctrlTag":-1e20,"data":"UkVBRFk="})",
         })
        plugin.OnPageMessage(message);
    EXPECT_TRUE(plugin.commands.empty());
}

// Only a key-down with code exactly 32 is forwarded. A key-up, another key, and 288 (32 + 256,
// which is not reduced to a byte) are all ignored, and once the host window is cleared nothing is
// posted.
TEST_F(PageMessageTest, OnlyTheSpaceKeyDownReachesTheHostWindowOnce)
{
    // Builds a SKPFUI message in which every member has the type the delegate accepts, so only the
    // code and isUp vary.
    const auto key = [](int code, const char* isUp) {
        return std::string(R"({"msg":"SKPFUI","keyCode":)") + std::to_string(code) +
               R"(,"utf8":" ","S":false,"C":false,"A":false,"isUp":)" + isUp + "}";
    };
    plugin.OnPageMessage(key(32, "true"));
    plugin.OnPageMessage(key(65, "false"));
    plugin.OnPageMessage(key(32 + 256, "false"));
    EXPECT_TRUE(system.keyDowns().empty());

    plugin.OnPageMessage(key(32, "false"));
    EXPECT_EQ(system.keyDowns(), (std::vector<fw::FakeWindowsSystem::KeyDown>{{kHostWindow, 32}}));

    // Members of the wrong type drop the message.
    plugin.OnPageMessage(R"({"msg":"SKPFUI","keyCode":32,"utf8":" ","S":0,"C":false,"A":false,"isUp":false})");
    plugin.OnPageMessage(R"({"msg":"SKPFUI","keyCode":32,"utf8":32,"S":false,"C":false,"A":false,"isUp":false})");
    plugin.OnPageMessage(R"({"msg":"SKPFUI","keyCode":32,"utf8":" ","S":false,"C":false,"A":false})");
    EXPECT_EQ(system.keyDowns().size(), 1u);

    plugin.clearHostWindow();
    plugin.OnPageMessage(key(32, "false"));
    EXPECT_EQ(system.keyDowns().size(), 1u);
}

// Each input must be refused without a script, log line or event. The cases are empty text,
// non-JSON, JSON that is not an object, a missing or non-string msg, an unknown or lowercase msg
// name, trailing text, a comment, a truncated object, and an invalid UTF-8 byte.
TEST_F(PageMessageTest, MalformedMessagesAreDroppedAndTheNextOneWorks)
{
    for (const std::string message : {
             "", "not json", "[1,2]", "\"kp32\"", "42", "{}", R"({"msg":5})", R"({"msg":null})",
             R"({"msg":"SSMFUI","data":"x"})", R"({"msg":"spvfui","paramIdx":0,"value":1})",
             R"({"msg":"JSREADY"} trailing)", R"(/* note */ {"msg":"JSREADY"})", "{\"msg\":\"JSREADY\"",
             "{\"msg\":\"JS\xFFREADY\"}",
         })
        plugin.OnPageMessage(message);
    EXPECT_TRUE(view.scripts().empty());
    EXPECT_TRUE(plugin.lines.empty());
    EXPECT_TRUE(plugin.events.empty());

    // The throwing command must not disturb later handling: the next SPVFUI still sets Gain to its
    // maximum of 12.
    plugin.OnPageMessage(samfui(kThrowingTag, "boom"));
    plugin.OnPageMessage(R"({"msg":"SPVFUI","paramIdx":0,"value":1})");
    EXPECT_DOUBLE_EQ(plugin.param(0).value(), 12.0);
}

TEST(EditorDelegateAddress, ThePageAddressFollowsWhatWasLoaded)
{
    fw::EditorDelegate delegate;
    fw::RecordingWebView view;
    delegate.loadFile("/tmp/x/tvk1.html");
    EXPECT_EQ(delegate.EditorPageAddress(), "") << "nothing loads without a web view";

    delegate.attachWebView(view);
    delegate.loadFile("C:\\Temp\\tvk1A2B.html");
    EXPECT_EQ(delegate.EditorPageAddress(), "https://plugin.localhost/tvk1A2B.html");
    delegate.loadHtml("<p>");
    EXPECT_EQ(delegate.EditorPageAddress(), "about:blank");
    delegate.loadFile("/tmp/x/tvk2.html");
    EXPECT_EQ(delegate.EditorPageAddress(), "https://plugin.localhost/tvk2.html");
    EXPECT_EQ(view.files(), (std::vector<std::string>{"C:\\Temp\\tvk1A2B.html", "/tmp/x/tvk2.html"}));

    int initCalls = 0;
    delegate.setEditorInitFunc([&] { ++initCalls; });
    delegate.OnWebViewReady();
    EXPECT_EQ(initCalls, 1);
}
