// The page's commands: ready, presets, bypass, resize and theme.
#include "PluginFixture.h"

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/MessageTags.h"
#include "presets/PreferencesFile.h"
#include "presets/PresetManager.h"
#include "support/PageMessages.h"
#include "support/PageScripts.h"

using pagemessages::samfui;

namespace
{
// The plugin is never started for audio here, so these tests exercise only page messages and their
// files.
class PageCommandsTest : public PluginFixture
{
protected:
    void SetUp() override
    {
        plugin->setDiagnosticSink({});
        plugin->attachWebView(view);
        plugin->OnPageMessage(pagemessages::kJsReady);
        view.clear();
    }

    // Returns the newest preset list sent to the view. When none was sent it returns a null JSON;
    // indexing that yields null, so the expectation fails instead of throwing.
    nlohmann::json lastPresetList() const
    {
        const auto lists = pagescripts::messagesWithTag(view.scripts(), kMsgGetPresetList);
        return lists.empty() ? nlohmann::json() : nlohmann::json::parse(lists.back());
    }

    // Reads the file back from disk, checking what was written rather than what is held in memory.
    Preferences savedPreferences() const { return PreferencesFile::LoadPreferences(settings.path()); }

    // settings is the fixture's settings directory; preset files live under its Presets folder as
    // name.json.
    std::string presetFile(const std::string& name) const { return settings / ("Presets/" + name + ".json"); }

    std::unique_ptr<TarvelTolvesKJ8> plugin = make();
    fw::RecordingWebView view;
};
} // namespace

TEST_F(PageCommandsTest, WithoutDataNoCommandIsHandled)
{
    // For every tag, including an unknown 42, a zero size, a negative size and null data are each
    // refused with false.
    for (const int tag : {kMsgUIReady, kMsgLoadPreset, kMsgSavePreset, kMsgGetPresetList, kMsgSetBypass, kMsgResize,
                          kMsgPreferences, kMsgPresetAck, 42})
    {
        EXPECT_FALSE(plugin->OnArbitraryMsgFromUI(tag, -1, 0, "1")) << tag;
        EXPECT_FALSE(plugin->OnArbitraryMsgFromUI(tag, -1, -4, "1")) << tag;
        EXPECT_FALSE(plugin->OnArbitraryMsgFromUI(tag, -1, 1, nullptr)) << tag;
    }
    // An empty data string sent through the page path produces no script and leaves bypass off.
    plugin->OnPageMessage(R"({"msg":"SAMFUI","msgTag":13,"ctrlTag":-1,"data":""})");
    EXPECT_TRUE(view.scripts().empty());
    EXPECT_FALSE(plugin->isBypassed());
}

TEST_F(PageCommandsTest, OtherTagsGoToTheDelegateWhichHandlesNothing)
{
    // The preset acknowledgement and the unknown tag both return false; only the list request is
    // handled, and it answers with one script.
    EXPECT_FALSE(plugin->OnArbitraryMsgFromUI(kMsgPresetAck, -1, 1, "x"));
    EXPECT_FALSE(plugin->OnArbitraryMsgFromUI(42, -1, 1, "x"));
    EXPECT_TRUE(plugin->OnArbitraryMsgFromUI(kMsgGetPresetList, -1, 1, "0"));
    EXPECT_EQ(view.scripts().size(), 1u);
    EXPECT_EQ(lastPresetList()["selected"], "Init");
}

TEST_F(PageCommandsTest, LoadingInitResetsEverythingAndForgetsTheDefault)
{
    // The number is the name's length: 8 for "Drum Bus", 4 for "Init", 7 for "My Kick".
    plugin->OnPageMessage(samfui(kMsgLoadPreset, "Drum Bus", 8));
    ASSERT_EQ(plugin->selectedPreset(), "Drum Bus");
    EXPECT_EQ(savedPreferences().defaultPreset, "Drum Bus");
    EXPECT_EQ(lastPresetList()["selected"], "Drum Bus");
    EXPECT_EQ(lastPresetList()["default"], "Drum Bus");
    // -25 is the Tolve value the Drum Bus preset loads.
    EXPECT_EQ(plugin->param(kTolve).value(), -25.0);

    // "Init" travels with fill, so the buffer ends in a zero byte.
    plugin->OnPageMessage(samfui(kMsgLoadPreset, "Init", 4));
    // Init clears the selection and the saved default, while the list still reports "Init" in both
    // places.
    EXPECT_EQ(plugin->selectedPreset(), "");
    EXPECT_EQ(savedPreferences().defaultPreset, "");
    EXPECT_EQ(lastPresetList()["selected"], "Init");
    EXPECT_EQ(lastPresetList()["default"], "Init");
    // All 51 slots are checked, including the unused ones, which have defaults too.
    for (int index = 0; index < 51; ++index)
        EXPECT_EQ(plugin->param(index).value(), plugin->param(index).defaultValue()) << index;
}

TEST_F(PageCommandsTest, SavingSelectsTheNewPresetAndMakesItTheDefault)
{
    // 0.37 is normalized; on Mix's 0 to 100 range it is stored as 37, the value the saved preset
    // must hold.
    plugin->OnPageMessage(pagemessages::spvfui(kMix, 0.37));
    view.clear();
    plugin->OnPageMessage(samfui(kMsgSavePreset, "My Kick", 7));

    Preset saved;
    ASSERT_TRUE(PresetManager(settings.path()).loadPreset("My Kick", saved));
    EXPECT_DOUBLE_EQ(saved.getParam("mix", 0.0), 37.0);
    EXPECT_EQ(plugin->selectedPreset(), "My Kick");
    EXPECT_EQ(savedPreferences().defaultPreset, "My Kick");
    EXPECT_EQ(lastPresetList()["selected"], "My Kick");
    // The user list holds only the new name.
    EXPECT_EQ(lastPresetList()["user"], nlohmann::json({"My Kick"}));

    // A factory name is an ordinary file name: it is overwritten and selected.
    plugin->OnPageMessage(samfui(kMsgSavePreset, "Drum Bus", 8));
    // Saving under a factory name writes a user file with the current Mix value and selects it.
    ASSERT_TRUE(PresetManager(settings.path()).loadPreset("Drum Bus", saved));
    EXPECT_DOUBLE_EQ(saved.getParam("mix", 0.0), 37.0);
    EXPECT_EQ(plugin->selectedPreset(), "Drum Bus");
}

TEST_F(PageCommandsTest, EmptyAndResetNamesAreNotSaved)
{
    const auto initBefore = files::read(presetFile("Init"));
    plugin->OnPageMessage(pagemessages::spvfui(kMix, 0.37));
    view.clear();

    // Three zero bytes form an empty name. The call still returns true, but nothing is saved or
    // sent.
    EXPECT_TRUE(plugin->OnArbitraryMsgFromUI(kMsgSavePreset, 0, 3, std::string(3, '\0').data()));
    plugin->OnPageMessage(samfui(kMsgSavePreset, "Init", 4));
    plugin->OnPageMessage(samfui(kMsgSavePreset, "default", 7));

    // Init's file is unchanged, no "default" file exists, and the selection stays empty.
    EXPECT_EQ(files::read(presetFile("Init")), initBefore);
    EXPECT_FALSE(files::read(presetFile("default")).has_value());
    EXPECT_TRUE(view.scripts().empty());
    EXPECT_EQ(plugin->selectedPreset(), "");
}

TEST_F(PageCommandsTest, NamesThatAreNotUtf8AreRefusedWithoutThrowing)
{
    // A preset file whose name is Latin-1, as an older page would have sent it.
    const std::string latin1 = "Caf\xE9";
    // A copy under a non-UTF-8 name makes sure the later list request meets such a file on disk.
    std::filesystem::copy_file(presetFile("Drum Bus"), presetFile(latin1));
    plugin->OnPageMessage(samfui(kMsgLoadPreset, "Drum Bus", 8));
    view.clear();

    // Bad names are consumed with true and no exception, and the selection, the saved default and
    // the files are all left untouched.
    EXPECT_NO_THROW(EXPECT_TRUE(plugin->OnArbitraryMsgFromUI(kMsgLoadPreset, 4, 4, latin1.data())));
    EXPECT_NO_THROW(EXPECT_TRUE(plugin->OnArbitraryMsgFromUI(kMsgSavePreset, 5, 5, "Na\xEFve")));
    plugin->OnPageMessage(samfui(kMsgSavePreset, "Bad \xC3", 5));

    EXPECT_TRUE(view.scripts().empty());
    EXPECT_EQ(plugin->selectedPreset(), "Drum Bus");
    EXPECT_EQ(savedPreferences().defaultPreset, "Drum Bus");
    EXPECT_FALSE(files::read(presetFile("Na\xEFve")).has_value());
    EXPECT_FALSE(files::read(presetFile("Bad \xC3")).has_value());

    // Nothing was left behind that breaks the next list.
    plugin->OnPageMessage(samfui(kMsgGetPresetList, "0"));
    // The list still builds with the odd file present and keeps Drum Bus selected.
    EXPECT_EQ(lastPresetList()["selected"], "Drum Bus");
}

TEST_F(PageCommandsTest, AFailedSaveChangesAndSendsNothing)
{
    const std::string presets = settings / "Presets";
    std::filesystem::remove_all(presets);
    // A plain file where the Presets folder should be makes the save fail.
    files::write(presets, "in the way of the folder");

    // The command is still consumed, but nothing is sent, nothing is selected and no preferences
    // file is written.
    EXPECT_TRUE(plugin->OnArbitraryMsgFromUI(kMsgSavePreset, 7, 7, "My Kick"));
    EXPECT_TRUE(view.scripts().empty());
    EXPECT_EQ(plugin->selectedPreset(), "");
    EXPECT_FALSE(files::read(PreferencesFile::path(settings.path())).has_value());
}

TEST_F(PageCommandsTest, BypassIsSetAndEchoedOnceWithoutTellingTheHost)
{
    struct Case
    {
        std::string data;
        bool bypassed;
    };
    // In these cases only data starting with '1' turns bypass on: "10" does, while "01" and "x" do
    // not.
    const Case cases[] = {{"1", true}, {"0", false}, {"10", true}, {"x", false}, {"01", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.data);
        view.clear();
        plugin->OnPageMessage(samfui(kMsgSetBypass, c.data));
        EXPECT_EQ(plugin->isBypassed(), c.bypassed);
        // The page's own change is answered at once with exactly one state message.
        EXPECT_EQ(pagescripts::messagesWithTag(view.scripts(), kMsgBypassState),
                  std::vector<std::string>{c.bypassed ? "1" : "0"});

        plugin->hostIdle();
        // The following tick does not send it again.
        EXPECT_EQ(pagescripts::messagesWithTag(view.scripts(), kMsgBypassState).size(), 1u) << "not echoed again";
    }
    // The host is never told of a bypass the page set.
    EXPECT_TRUE(plugin->hostReports().empty());
}

TEST_F(PageCommandsTest, ResizeRequestsAreLimitedAndUnusableOnesChangeNothing)
{
    struct Case
    {
        std::string text;
        fw::EditorHostLog::WindowSize size;
    };
    // Unusable text leaves the last size, 800 by 600. A fractional 384.5 becomes 384, 100 by 50 is
    // raised to 341 by 256, and 9000 by 9000 is lowered to 3072 by 2304.
    const Case cases[] = {
        {R"({"x":800,"y":600})", {800, 600}},
        {R"({"y":500})", {800, 600}},
        {R"({"x":"640","y":480})", {800, 600}},
        {R"({"x":1e12,"y":480})", {800, 600}},
        {"not json", {800, 600}},
        {R"({"x":512,"y":384.5})", {512, 384}},
        {R"({"x":100,"y":50})", {341, 256}},
        {R"({"x":9000,"y":9000})", {3072, 2304}},
    };
    for (const auto& c : cases)
    {
        const std::string text = c.text;
        EXPECT_TRUE(plugin->OnArbitraryMsgFromUI(kMsgResize, -1, static_cast<int>(text.size()), text.data()));
        EXPECT_EQ(plugin->editorSize(), c.size) << c.text;
    }
    // Four sizes were applied, and each produced one host resize; the rejected texts produced
    // none.
    EXPECT_EQ(plugin->hostEditorLog().resizes().size(), 4u);
    EXPECT_TRUE(view.scripts().empty());
}

TEST_F(PageCommandsTest, TheThemeIsStoredAndSavedButNotAnswered)
{
    const std::string preferencesFile = PreferencesFile::path(settings.path());
    // JSON without "dark" changes nothing, so no file is written.
    plugin->OnPageMessage(samfui(kMsgPreferences, R"({"other":1})"));
    EXPECT_FALSE(files::read(preferencesFile).has_value());

    // The string "2" is read as 2, stored in memory and on disk, and not answered.
    plugin->OnPageMessage(samfui(kMsgPreferences, R"({"dark":"2"})"));
    EXPECT_EQ(plugin->preferences().dark, 2);
    EXPECT_EQ(savedPreferences().dark, 2);
    EXPECT_TRUE(view.scripts().empty());

    // 1.5 yields 0, while an out-of-range-looking 7 is kept as sent.
    plugin->OnPageMessage(samfui(kMsgPreferences, R"({"dark":1.5})"));
    EXPECT_EQ(plugin->preferences().dark, 0);
    plugin->OnPageMessage(samfui(kMsgPreferences, R"({"dark":7})"));
    EXPECT_EQ(plugin->preferences().dark, 7) << "stored as sent";

    // The next ready message reports the stored theme in the plug-in info.
    plugin->OnPageMessage(samfui(kMsgUIReady, "READY", 0));
    const auto info = nlohmann::json::parse(pagescripts::messagesWithTag(view.scripts(), kMsgPlugInfo).at(0));
    EXPECT_EQ(info["dark"], 7);
}
