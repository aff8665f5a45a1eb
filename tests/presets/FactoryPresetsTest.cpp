#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include "presets/PresetKey.h"
#include "presets/PresetManager.h"
#include "support/TempFolder.h"

namespace
{
const std::vector<std::string> kNamesInOrder{"Init",        "Drum Punch",   "Snare Crack",   "Kick Tight", "Vocal Air",
                                             "Drum Bus",    "Mix Glue",     "Heavy Smash",   "Subtle Warm", "Snare Cut",
                                             "Vocal Soften", "Acoustic Pick", "EDM Punch",   "Perc Body"};

const Preset& named(const std::vector<Preset>& presets, const std::string& name)
{
    return *std::find_if(presets.begin(), presets.end(), [&](const Preset& p) { return p.name == name; });
}

class FactoryInstallTest : public ::testing::Test
{
protected:
    std::string fileOf(const std::string& name) const { return mManager.presetPath(name); }

    TempFolder mTemp;
    PresetManager mManager{mTemp.path()};
};
} // namespace

TEST(FactoryPresets, FourteenPresetsInTableOrderEachWithAllKeys)
{
    const std::vector<Preset> presets = factoryPresets();
    std::vector<std::string> names;
    for (const Preset& preset : presets)
    {
        names.push_back(preset.name);
        ASSERT_EQ(preset.params.size(), kPresetKeys.size()) << preset.name;
        for (const PresetKey& key : kPresetKeys)
            EXPECT_TRUE(preset.hasParam(key.key)) << preset.name << " " << key.key;
        // What holds throughout the table.
        EXPECT_EQ(preset.getParam("outputGain", -1), 0.0);
        EXPECT_EQ(preset.getParam("autoOutput", -1), 1.0);
        EXPECT_EQ(preset.getParam("autoReleaseMode", -1), 0.0);
        EXPECT_EQ(preset.getParam("delta", -1), 0.0);
        EXPECT_EQ(preset.getParam("lowerGainLimit", 0), -preset.getParam("upperGainLimit", 0));
    }
    EXPECT_EQ(names, kNamesInOrder);
}

TEST(FactoryPresets, SampleValues)
{
    const std::vector<Preset> presets = factoryPresets();
    const Preset& vocalAir = named(presets, "Vocal Air");
    EXPECT_EQ(vocalAir.getParam("focusBellQ", 0), 1.2);
    EXPECT_EQ(vocalAir.getParam("attackTime", 0), 5.0);
    const Preset& heavySmash = named(presets, "Heavy Smash");
    EXPECT_EQ(heavySmash.getParam("tolveDriveOn", 0), 1.0);
    EXPECT_EQ(heavySmash.getParam("tolveDriveAmount", 0), 60.0);
    EXPECT_EQ(heavySmash.getParam("tolveDriveMode", 0), 1.0);
    const Preset& edm = named(presets, "EDM Punch");
    EXPECT_EQ(edm.getParam("tolveDriveMode", 0), 2.0);
    EXPECT_EQ(edm.getParam("peakLength", 0), 10.0);
    EXPECT_EQ(named(presets, "Drum Bus").getParam("autoRelease", 1), 0.0);
    EXPECT_EQ(named(presets, "Mix Glue").getParam("mix", 0), 60.0);
    EXPECT_EQ(named(presets, "Perc Body").getParam("focusBellFreq", 0), 600.0);
}

TEST_F(FactoryInstallTest, FirstInstallWritesEveryPresetThatLoadsBackTheSame)
{
    installFactoryPresets(&mManager);
    std::vector<std::string> listed = mManager.listPresets();
    std::vector<std::string> sortedNames = kNamesInOrder;
    std::sort(sortedNames.begin(), sortedNames.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, sortedNames);

    for (const Preset& preset : factoryPresets())
    {
        Preset loaded;
        ASSERT_TRUE(mManager.loadPreset(preset.name, loaded)) << preset.name;
        EXPECT_EQ(loaded, preset);
    }
    EXPECT_TRUE(files::read(fileOf("Init"))->starts_with("{\n  \"name\": \"Init\",\n  \"params\": {\n    \"attackTime\": 0.0,\n"));
}

TEST_F(FactoryInstallTest, ExistingFilesAreNeverRewrittenAndDeletedOnesComeBack)
{
    installFactoryPresets(&mManager);
    const std::string edited = R"({"name":"Drum Punch","params":{"tolve":12}})";
    files::write(fileOf("Drum Punch"), edited);
    ASSERT_TRUE(mManager.deletePreset("Mix Glue"));

    installFactoryPresets(&mManager);
    EXPECT_EQ(files::read(fileOf("Drum Punch")), edited);
    Preset mixGlue;
    ASSERT_TRUE(mManager.loadPreset("Mix Glue", mixGlue));
    EXPECT_EQ(mixGlue, named(factoryPresets(), "Mix Glue"));
    EXPECT_EQ(mManager.listPresets().size(), kNamesInOrder.size());
}

TEST_F(FactoryInstallTest, NoManagerOrNoFolderIsQuietlySkipped)
{
    EXPECT_NO_THROW(installFactoryPresets(nullptr));

    files::write(mTemp / "blocker", "");
    PresetManager blocked(mTemp / "blocker");
    EXPECT_NO_THROW(installFactoryPresets(&blocked));
    EXPECT_TRUE(blocked.listPresets().empty());
}
