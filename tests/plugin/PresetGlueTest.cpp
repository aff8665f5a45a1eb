#include "PluginFixture.h"

#include <xmmintrin.h>

#include <nlohmann/json.hpp>

#include "editor/MessageTags.h"
#include "presets/PreferencesFile.h"
#include "presets/PresetManager.h"
#include "support/PageScripts.h"

namespace
{
nlohmann::json lastPresetList(const fw::RecordingWebView& view)
{
    const auto lists = pagescripts::messagesWithTag(view.scripts(), kMsgGetPresetList);
    return lists.empty() ? nlohmann::json() : nlohmann::json::parse(lists.back());
}
} // namespace

using PresetGlueTest = PluginFixture;

TEST_F(PresetGlueTest, ConstructionInstallsTheFactoryPresetsAndStartsFromInit)
{
    _mm_setcsr(_mm_getcsr() & ~0x8040u);
    const auto plugin = make();
    EXPECT_EQ(_mm_getcsr() & 0x8040u, 0x8040u) << "the constructing thread keeps flush-to-zero and denormals-are-zero";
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
    ASSERT_TRUE(PreferencesFile::SavePreferences({0, "Mine"}, settings.path()));

    const auto plugin = make();
    EXPECT_EQ(plugin->selectedPreset(), "Mine");
    EXPECT_EQ(plugin->param(kMix).value(), 55.0);
    EXPECT_DOUBLE_EQ(plugin->engine(0).mix(), 0.55);
    EXPECT_TRUE(plugin->engine(1).driveOn());
    EXPECT_EQ(plugin->engine(0).outputGainDb(), -2.5);
}

TEST_F(PresetGlueTest, ResetNamesAndFailedLoadsSetEveryDefault)
{
    for (const std::string name : {"Init", "default", "", "No Such Preset"})
    {
        const auto plugin = make();
        setFromUi(*plugin, kMix, 10.0);
        plugin->loadPresetByName("Drum Punch");
        ASSERT_EQ(plugin->selectedPreset(), "Drum Punch");
        plugin->loadPresetByName(name);
        EXPECT_EQ(plugin->selectedPreset(), "") << name;
        for (int index = 0; index < 51; ++index)
            EXPECT_EQ(plugin->param(index).value(), plugin->param(index).defaultValue()) << name << " " << index;
    }
}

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

    plugin->loadPresetByName("Init");
    plugin->applyPreset(captured);
    for (int index = 0; index < 51; ++index)
        EXPECT_EQ(plugin->param(index).value(), before[static_cast<std::size_t>(index)]) << index;
}

TEST_F(PresetGlueTest, PresetListSeparatesFactoryAndUserNames)
{
    PresetManager manager(settings.path());
    Preset preset;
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
    EXPECT_EQ(list["selected"], "Init");
    ASSERT_EQ(list["factory"].size(), 14u);
    EXPECT_EQ(list["factory"][0], "Init");
    EXPECT_EQ(list["user"], nlohmann::json({"default", "drum punch", "Zed"}));
}

TEST_F(PresetGlueTest, OpeningTheEditorSendsTheFullWave)
{
    const auto plugin = make();
    fw::RecordingWebView view;
    openEditor(*plugin, view);
    const auto& s = view.scripts();
    ASSERT_EQ(s.size(), 2u + 51u + 2u);
    EXPECT_EQ(pagescripts::parseArbitrary(s[0])->tag, kMsgPlugInfo);
    EXPECT_EQ(pagescripts::parseArbitrary(s[1])->tag, kMsgJSON);
    EXPECT_EQ(pagescripts::countParamValues(s), 51);
    EXPECT_EQ(pagescripts::parseArbitrary(s[53])->bytes, "0");
    EXPECT_EQ(pagescripts::parseArbitrary(s[54])->tag, kMsgGetPresetList);

    const auto params = nlohmann::json::parse(pagescripts::parseArbitrary(s[1])->bytes);
    EXPECT_EQ(params["params"].size(), 51u);
    EXPECT_EQ(params["params"][17]["label"], "") << "a choice shows its option, not a unit";
    EXPECT_EQ(params["params"][0]["label"], "%");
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
    EXPECT_FALSE(plugin->loadPresetNamed("Nothing Like It"));
    EXPECT_EQ(plugin->selectedPreset(), "Drum Punch") << "an unknown name changes nothing";
}

TEST_F(PresetGlueTest, OpeningTheEditorWindowLoadsThePageAndNothingElse)
{
    const auto plugin = make();
    fw::RecordingWebView view;
    plugin->hostOpenEditor(view);
    EXPECT_EQ(view.htmlDocuments().size(), 1u);
    EXPECT_TRUE(view.scripts().empty()) << "the page speaks first, once loaded";
    EXPECT_FALSE(plugin->editorOpen());
}
