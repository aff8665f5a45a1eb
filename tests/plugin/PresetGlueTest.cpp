/*
 * Tests how the plug-in ties its presets, its settings folder and its editor page together.
 * Construction installs the factory presets and applies the default preset from preferences.
 * Loading by name sets both the parameters and the engines, and each load path sends the page a
 * fixed set of messages. Every test builds new plug-ins over the fixture's temporary settings
 * folder. Files are written before make() because construction reads them. RecordingWebView
 * records what reaches the page, the pagescripts helpers decode it, and trafficOf tallies the
 * messages from one load.
 */
#include "PluginFixture.h"

#include <xmmintrin.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "editor/MessageTags.h"
#include "presets/PreferencesFile.h"
#include "presets/PresetManager.h"
#include "support/FifoRelease.h"
#include "support/PageScripts.h"

namespace
{
// What one load sent the page: the plugInfo documents, the "params" documents and the
// parameter values, in the order they came.
struct PageTraffic
{
    int plugInfo = 0;
    int params = 0;
    int paramValues = 0;
    // Turns false as soon as a plugInfo or params document arrives after at least one parameter
    // value. It stays true when no documents come, or when all of them come first.
    bool documentsBeforeValues = true;
};

// Each script is counted once. A parameter-value script counts as a value. Otherwise, a kMsgJSON
// message counts as params only when its JSON id is "params", and a kMsgPlugInfo message counts as
// plugInfo. All other scripts are ignored.
PageTraffic trafficOf(const std::vector<std::string>& scripts)
{
    PageTraffic t;
    for (const std::string& script : scripts)
    {
        if (pagescripts::parseParamValue(script))
            ++t.paramValues;
        else if (const auto message = pagescripts::parseArbitrary(script))
        {
            // json::parse throws on a malformed body, so a kMsgJSON message that is not JSON ends
            // the test with an exception instead of being skipped.
            const bool params =
                message->tag == kMsgJSON && nlohmann::json::parse(message->bytes).value("id", "") == "params";
            t.plugInfo += message->tag == kMsgPlugInfo ? 1 : 0;
            t.params += params ? 1 : 0;
            // The check uses the values seen so far. For example, plugInfo, params and then 51
            // values keeps the flag true, while a value followed by plugInfo turns it false.
            if ((params || message->tag == kMsgPlugInfo) && t.paramValues > 0)
                t.documentsBeforeValues = false;
        }
    }
    return t;
}

nlohmann::json lastPresetList(const fw::RecordingWebView& view)
{
    const auto lists = pagescripts::messagesWithTag(view.scripts(), kMsgGetPresetList);
    // With no list sent this returns a null json, so a caller's is_object check fails instead of
    // reading back() of an empty vector.
    return lists.empty() ? nlohmann::json() : nlohmann::json::parse(lists.back());
}
} // namespace

using PresetGlueTest = PluginFixture;

TEST_F(PresetGlueTest, ConstructionInstallsTheFactoryPresetsAndStartsFromInit)
{
    // Clears the same MXCSR bits that are checked after make(), so a pass shows that construction
    // set them on this thread and did not inherit them.
    _mm_setcsr(_mm_getcsr() & ~0x8040u);
    const auto plugin = make();
    EXPECT_EQ(_mm_getcsr() & 0x8040u, 0x8040u) << "the constructing thread keeps flush-to-zero and denormals-are-zero";
    // With no preferences file, nothing is selected (the empty name), yet the factory files are
    // already on disk.
    EXPECT_EQ(plugin->selectedPreset(), "");
    EXPECT_TRUE(files::read(settings / "Presets/Init.json").has_value());
    EXPECT_TRUE(files::read(settings / "Presets/Drum Punch.json").has_value());
    EXPECT_EQ(plugin->param(kOutputGain).value(), 0.0);
    EXPECT_EQ(plugin->engine(1).outputGainDb(), 0.0);
}

TEST_F(PresetGlueTest, ANewInstanceStartsWithTheDefaultPresetInParametersAndEngines)
{
    PresetManager manager(settings.path());
    Preset preset = make()->capturePreset();
    preset.setParam("mix", 55.0);
    preset.setParam("tolveDriveOn", 1.0);
    preset.setParam("autoOutput", 0.0);
    preset.setParam("outputGain", -2.5);
    ASSERT_TRUE(manager.savePreset("Mine", preset));
    // Writes preferences that name "Mine" as the default preset, which the next construction
    // reads.
    ASSERT_TRUE(PreferencesFile::SavePreferences({0, "Mine"}, settings.path()));

    const auto plugin = make();
    EXPECT_EQ(plugin->selectedPreset(), "Mine");
    EXPECT_EQ(plugin->param(kMix).value(), 55.0);
    // The parameter holds percent while the engine holds a fraction: 55 becomes 0.55. Both engine
    // 0 and engine 1 are checked, so the preset must reach each engine.
    EXPECT_DOUBLE_EQ(plugin->engine(0).mix(), 0.55);
    EXPECT_TRUE(plugin->engine(1).driveOn());
    EXPECT_EQ(plugin->engine(0).outputGainDb(), -2.5);
}

TEST_F(PresetGlueTest, ResetNamesAndFailedLoadsSetEveryDefault)
{
    // "Init" and "default" are reset names, and the empty name and an unknown name act the same
    // way. Loading Drum Punch first makes sure the values differ from the defaults before the
    // reset.
    for (const std::string name : {"Init", "default", "", "No Such Preset"})
    {
        const auto plugin = make();
        setFromUi(*plugin, kMix, 10.0);
        plugin->loadPresetByName("Drum Punch");
        ASSERT_EQ(plugin->selectedPreset(), "Drum Punch");
        plugin->loadPresetByName(name);
        EXPECT_EQ(plugin->selectedPreset(), "") << name;
        // 51 is the parameter count that every loop over indices in these tests relies on.
        for (int index = 0; index < 51; ++index)
            EXPECT_EQ(plugin->param(index).value(), plugin->param(index).defaultValue()) << name << " " << index;
    }
}

// Only "Init" with that exact case resets; a user file named "init" loads like any other preset.
TEST_F(PresetGlueTest, LowerCaseInitIsAnOrdinaryPresetName)
{
    PresetManager manager(settings.path());
    Preset preset;
    preset.setParam("mix", 20.0);
    ASSERT_TRUE(manager.savePreset("init", preset));
    const auto plugin = make();
    plugin->loadPresetByName("init");
    EXPECT_EQ(plugin->selectedPreset(), "init");
    EXPECT_EQ(plugin->param(kMix).value(), 20.0);
    // The saved preset holds only mix, so every other key goes through the missing-key path.
    EXPECT_EQ(plugin->param(kReleaseTime).value(), 50.0) << "a missing key loads as 0, then limited";
}

TEST_F(PresetGlueTest, KeyKindsConvertOnLoad)
{
    PresetManager manager(settings.path());
    Preset preset;
    preset.setParam("autoOutput", 0.5);
    preset.setParam("delta", -1.0);
    preset.setParam("characterMode", 2.7);
    preset.setParam("tolveDriveMode", 5.0);
    preset.setParam("focusHPFFreq", 100.4);
    ASSERT_TRUE(manager.savePreset("Kinds", preset));
    const auto plugin = make();
    plugin->loadPresetByName("Kinds");
    // The traced conversions are as follows. For switches, 0.5 becomes off and -1 becomes on. A
    // choice of 2.7 drops to 2, a mode of 5 is held at 2, and a frequency of 100.4 becomes 100.
    EXPECT_EQ(plugin->param(kAutoOutput).value(), 0.0);
    EXPECT_EQ(plugin->param(kDelta).value(), 1.0);
    EXPECT_EQ(plugin->param(kCharacterMode).value(), 2.0);
    EXPECT_EQ(plugin->param(kTolveDriveMode).value(), 2.0);
    EXPECT_EQ(plugin->param(kFocusHPFFreq).value(), 100.0);
}

TEST_F(PresetGlueTest, CaptureThenApplyGivesTheSameValues)
{
    const auto plugin = make();
    plugin->loadPresetByName("Drum Punch");
    setFromUi(*plugin, kFocusBellQ, 3.33);
    setFromUi(*plugin, kAttackTime, 7.7);
    const Preset captured = plugin->capturePreset();
    std::vector<double> before;
    for (int index = 0; index < 51; ++index)
        before.push_back(plugin->param(index).value());

    // Loading Init in between means applyPreset must restore every captured value, not just leave
    // the old ones in place.
    plugin->loadPresetByName("Init");
    plugin->applyPreset(captured);
    for (int index = 0; index < 51; ++index)
        EXPECT_EQ(plugin->param(index).value(), before[static_cast<std::size_t>(index)]) << index;
}

TEST_F(PresetGlueTest, PresetListSeparatesFactoryAndUserNames)
{
    PresetManager manager(settings.path());
    Preset preset;
    // "drum punch" differs from a factory name only by case, and "default" is also a reset name.
    // Both must still appear as user entries.
    ASSERT_TRUE(manager.savePreset("drum punch", preset));
    ASSERT_TRUE(manager.savePreset("Zed", preset));
    ASSERT_TRUE(manager.savePreset("default", preset));
    const auto plugin = make();
    fw::RecordingWebView view;
    plugin->attachWebView(view);
    plugin->sendPresetList();
    const auto list = lastPresetList(view);
    ASSERT_TRUE(list.is_object());
    EXPECT_EQ(list["default"], "Init");
    // An empty selection is reported to the page as "Init".
    EXPECT_EQ(list["selected"], "Init");
    ASSERT_EQ(list["factory"].size(), 14u);
    EXPECT_EQ(list["factory"][0], "Init");
    // User names come in case-insensitive order, so "Zed" sorts after "drum punch".
    EXPECT_EQ(list["user"], nlohmann::json({"default", "drum punch", "Zed"}));
}

TEST_F(PresetGlueTest, OpeningTheEditorSendsTheFullWave)
{
    for (const bool bypassed : {true, false})
    {
        const auto plugin = make();
        plugin->setBypassed(bypassed);
        fw::RecordingWebView view;
        openEditor(*plugin, view);
        const auto& s = view.scripts();
        // A full wave is plugInfo, the params document, the 51 values, the bypass state and the
        // preset list, which makes 55 scripts.
        ASSERT_EQ(s.size(), 2u + 51u + 2u);
        EXPECT_EQ(pagescripts::parseArbitrary(s[53])->tag, kMsgBypassState);
        EXPECT_EQ(pagescripts::parseArbitrary(s[53])->bytes, bypassed ? "1" : "0");
    }
    const auto plugin = make();
    fw::RecordingWebView view;
    openEditor(*plugin, view);
    const auto& s = view.scripts();
    ASSERT_EQ(s.size(), 2u + 51u + 2u);
    EXPECT_EQ(pagescripts::parseArbitrary(s[0])->tag, kMsgPlugInfo);
    EXPECT_EQ(pagescripts::parseArbitrary(s[1])->tag, kMsgJSON);
    EXPECT_EQ(pagescripts::countParamValues(s), 51);
    EXPECT_EQ(pagescripts::parseArbitrary(s[54])->tag, kMsgGetPresetList);

    const auto params = nlohmann::json::parse(pagescripts::parseArbitrary(s[1])->bytes);
    EXPECT_EQ(params["params"].size(), 51u);
    EXPECT_EQ(params["params"][17]["label"], "") << "a choice shows its option, not a unit";
    EXPECT_EQ(params["params"][0]["label"], "%");
    // The expected number works out to 16000 / 18000, about 0.889.
    EXPECT_EQ(params["params"][21]["normalized"], (18000.0 - 2000.0) / 18000.0);
}

TEST_F(PresetGlueTest, HostsLoadListedPresetsByNameAndHearOfUnknownOnes)
{
    const auto plugin = make();
    const auto names = plugin->listPresetNames();
    ASSERT_GE(names.size(), 14u);
    EXPECT_EQ(names.front().name, "Init");
    EXPECT_TRUE(names.front().factory);
    EXPECT_TRUE(plugin->loadPresetNamed("Drum Punch"));
    EXPECT_EQ(plugin->selectedPreset(), "Drum Punch");
    // loadPresetNamed reports an unknown name with false and keeps the selection. In contrast,
    // loadPresetByName resets to defaults.
    EXPECT_FALSE(plugin->loadPresetNamed("Nothing Like It"));
    EXPECT_EQ(plugin->selectedPreset(), "Drum Punch") << "an unknown name changes nothing";
}

TEST_F(PresetGlueTest, OpeningTheEditorWindowLoadsThePageAndNothingElse)
{
    const auto plugin = make();
    fw::RecordingWebView view;
    plugin->hostOpenEditor(view);
    EXPECT_EQ(view.htmlDocuments().size(), 1u);
    // hostOpenEditor only loads the HTML. The editor counts as open only after the page reports
    // that it is ready.
    EXPECT_TRUE(view.scripts().empty()) << "the page speaks first, once loaded";
    EXPECT_FALSE(plugin->editorOpen());
}

TEST_F(PresetGlueTest, EachLoadPathSendsThePageWhatItShould)
{
    const struct
    {
        const char* name;
        bool editorOpen;
        // These are the expected counts of plugInfo documents, params documents and parameter
        // values for one load.
        int plugInfo, params, paramValues;
    } cases[] = {
        {"Init", true, 1, 1, 51},         {"Init", false, 0, 0, 0},
        {"Drum Punch", true, 1, 1, 51},   {"Drum Punch", false, 0, 0, 51},
        {"No Such Preset", true, 1, 1, 0}, {"No Such Preset", false, 0, 0, 0},
    };
    // With the editor open, every load resends both documents. Values follow for Init and Drum
    // Punch but not for an unknown name. With the editor closed, no documents go out, and only
    // Drum Punch sends its 51 values.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.editorOpen ? ", editor open" : ", editor closed"));
        const auto plugin = make();
        fw::RecordingWebView view;
        if (c.editorOpen)
            openEditor(*plugin, view);
        else
            plugin->attachWebView(view); // a page that is there but not opened: it hears only what is sent anyway
        // Drops the opening wave so that only the load's own traffic is counted.
        view.clear();
        plugin->loadPresetByName(c.name);
        const PageTraffic t = trafficOf(view.scripts());
        EXPECT_EQ(t.plugInfo, c.plugInfo);
        EXPECT_EQ(t.params, c.params);
        EXPECT_EQ(t.paramValues, c.paramValues);
        EXPECT_TRUE(t.documentsBeforeValues);
    }
}

// A user's file named in Latin-1 is listed by the folder but can reach neither the
// selection nor the page; the list still goes out whole.
TEST_F(PresetGlueTest, APresetNameThatIsNotUtf8IsNeitherListedNorLoaded)
{
    const auto plugin = make();
    // The file name holds the single Latin-1 byte E9, which is not valid UTF-8, next to a plain
    // ASCII twin.
    files::write(settings / "Presets/Caf\xE9.json", R"({"params":{"mix":33}})");
    files::write(settings / "Presets/Cafe.json", R"({"params":{"mix":44}})");
    for (const auto& preset : plugin->listPresetNames())
        EXPECT_NE(preset.name, "Caf\xE9");
    plugin->loadPresetByName("Drum Punch");
    EXPECT_FALSE(plugin->loadPresetNamed("Caf\xE9"));
    plugin->loadPresetByName("Caf\xE9");
    // A mix of anything other than 33 shows the file was never read. Loading the bad name resets
    // to defaults, like any failed load.
    EXPECT_NE(plugin->param(kMix).value(), 33.0);
    EXPECT_EQ(plugin->selectedPreset(), "");

    fw::RecordingWebView view;
    plugin->attachWebView(view);
    EXPECT_NO_THROW(plugin->sendPresetList());
    // The list still goes out without an exception and holds only the valid name.
    EXPECT_EQ(lastPresetList(view)["user"], nlohmann::json({"Cafe"}));
}

// A hand-edited preferences file can hold a zero byte, which would cut the preset's
// path and load another file.
TEST_F(PresetGlueTest, ANameWithAZeroByteLoadsNothing)
{
    // The first construction creates the Presets folder that the write below needs.
    make(); // the folders
    files::write(settings / "Presets/Evil", R"({"params":{"mix":33}})");
    files::write(settings / "preferences.json", R"({"dark":0,"defaultPreset":"Evil\u0000.json"})");
    const auto plugin = make();
    // 100 is the default mix; the file's 33 must not appear.
    EXPECT_EQ(plugin->param(kMix).value(), 100.0) << "the defaults, as for any preset that does not load";
    EXPECT_EQ(plugin->selectedPreset(), "");
}

TEST_F(PresetGlueTest, FifosNamedLikeSettingsFilesNeverBlock)
{
    std::filesystem::create_directory(settings / "Presets");
    // Each path that construction, list building and loading by name would open is made a FIFO,
    // which has no writer.
    const std::vector<std::string> fifos{settings / "preferences.json", settings / "Presets/Stuck.json"};
    for (const std::string& fifo : fifos)
        ASSERT_TRUE(makeFifo(fifo)) << fifo;

    std::unique_ptr<TarvelTolvesKJ8> plugin;
    fw::RecordingWebView view;
    EXPECT_TRUE(finishesWithoutAWriter(fifos, [&] {
        plugin = make();
        // The preset list is built as part of opening the editor, so the Presets folder is listed
        // while Stuck.json is a FIFO.
        openEditor(*plugin, view); // builds the preset list
        plugin->loadPresetByName("Stuck");
    }));
    EXPECT_EQ(plugin->selectedPreset(), "");
    // The FIFO cannot be loaded, yet its name still appears in the list.
    EXPECT_EQ(lastPresetList(view)["user"], nlohmann::json({"Stuck"})) << "listed under its stem";
}

// Without a settings folder the presets are the factory table in memory and nothing
// is written, least of all into the folder the host happens to run in.
TEST_F(PresetGlueTest, WithoutASettingsFolderNothingIsWrittenAndFactoryPresetsStillLoad)
{
    // Emptying the override, XDG_DATA_HOME and HOME leaves the plug-in no settings folder to find.
    // The working directory is moved to an empty temp folder so that any relative write would show
    // up there.
    const ScopedEnv noOverride("TOLVES_SETTINGS_DIR", "");
    const ScopedEnv noDataHome("XDG_DATA_HOME", "");
    const ScopedEnv noHome("HOME", "");
    TempFolder workingFolder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(workingFolder.path());

    const auto plugin = make();
    EXPECT_EQ(plugin->settingsFolder(), "");
    // Only the 14 factory presets held in memory are listed.
    EXPECT_EQ(plugin->listPresetNames().size(), 14u);
    EXPECT_TRUE(plugin->loadPresetNamed("Mix Glue"));
    // These are Mix Glue's values from the factory table: mix 60 and release 300.
    EXPECT_EQ(plugin->param(kMix).value(), 60.0);
    EXPECT_EQ(plugin->param(kReleaseTime).value(), 300.0);

    fw::RecordingWebView view;
    openEditor(*plugin, view);
    // A save request from the page for the 4-byte name "Mine". With no folder it fails, and the
    // selection stays put.
    plugin->OnArbitraryMsgFromUI(kMsgSavePreset, 0, 4, "Mine");
    EXPECT_EQ(plugin->selectedPreset(), "Mix Glue") << "the save failed";

    // The working directory is restored before the emptiness check and before workingFolder is
    // removed at scope end.
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::is_empty(workingFolder.path()));
}
