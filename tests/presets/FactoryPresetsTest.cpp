/*
 * Checks the factory preset table and its installation into a PresetManager folder. The tests
 * cover fourteen presets in fixed order, each with every preset key, and values that match a
 * hand-written grid. Install writes every missing file and never overwrites an existing one. A
 * null manager or an unusable folder is skipped without throwing. Presets are compared whole after
 * they are loaded back from disk.
 */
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

// The name must be in the list, since the find_if result is dereferenced without a check.
const Preset& named(const std::vector<Preset>& presets, const std::string& name)
{
    return *std::find_if(presets.begin(), presets.end(), [&](const Preset& p) { return p.name == name; });
}

class FactoryInstallTest : public ::testing::Test
{
protected:
    std::string fileOf(const std::string& name) const { return mManager.presetPath(name); }

    TempFolder mTemp;
    // Declared after mTemp, so the temporary folder exists before the manager is built on its
    // path.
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
        // An equal count together with each key present rules out extra keys.
        ASSERT_EQ(preset.params.size(), kPresetKeys.size()) << preset.name;
        for (const PresetKey& key : kPresetKeys)
            EXPECT_TRUE(preset.hasParam(key.key)) << preset.name << " " << key.key;
        // What holds throughout the table.
        EXPECT_EQ(preset.getParam("outputGain", -1), 0.0);
        EXPECT_EQ(preset.getParam("autoOutput", -1), 1.0);
        EXPECT_EQ(preset.getParam("autoReleaseMode", -1), 0.0);
        EXPECT_EQ(preset.getParam("delta", -1), 0.0);
        // The gain limits are mirror images in every row: 12 pairs with -12, 9 with -9, and so on.
        EXPECT_EQ(preset.getParam("lowerGainLimit", 0), -preset.getParam("upperGainLimit", 0));
    }
    EXPECT_EQ(names, kNamesInOrder);
}

TEST(FactoryPresets, EveryValueOfTheTable)
{
    // The column order of each row below follows this list.
    const std::vector<std::string> keys{"tolve",          "mix",           "outputGain",    "autoOutput",
                                        "peakLength",     "attackTime",    "releaseTime",   "autoRelease",
                                        "autoReleaseMode", "upperGainLimit", "lowerGainLimit", "characterMode",
                                        "focusHPFFreq",   "focusLPFFreq",  "focusBellFreq", "focusBellGain",
                                        "focusBellQ",     "tolveDriveOn",  "tolveDriveAmount", "tolveDriveMode",
                                        "delta"};
    // clang-format off
    const std::vector<std::vector<double>> rows{
        //  tolve mix out auto peak att  rel aR aRM  up  low  chr  hpf    lpf  bellF bellG bellQ drv amt dm dlt
        {     0, 100, 0, 1,  30, 0,  50, 1, 0, 12, -12, 0,  30, 18000, 1000,  0, 1.0, 0,  0, 0, 0}, // Init
        {   -45, 100, 0, 1,  25, 0,  80, 1, 0, 12, -12, 1,  40, 16000, 3000,  0, 1.0, 0,  0, 0, 0}, // Drum Punch
        {   -30, 100, 0, 1,  20, 0,  60, 1, 0,  9,  -9, 1, 200, 12000, 4000,  4, 1.5, 0,  0, 0, 0}, // Snare Crack
        {    35, 100, 0, 1,  15, 0, 100, 1, 0,  8,  -8, 1,  50,  5000, 2500, -2, 1.0, 0,  0, 0, 0}, // Kick Tight
        {   -15, 100, 0, 1,  40, 5, 150, 1, 0,  6,  -6, 2, 300, 14000, 8000,  5, 1.2, 0,  0, 0, 0}, // Vocal Air
        {   -25, 100, 0, 1,  30, 0,  80, 0, 0,  9,  -9, 0,  60, 15000, 1000,  0, 1.0, 0,  0, 0, 0}, // Drum Bus
        {   -12,  60, 0, 1,  50, 0, 300, 1, 0,  4,  -4, 2,  30, 18000, 1000,  0, 1.0, 0,  0, 0, 0}, // Mix Glue
        {   -75, 100, 0, 1,  15, 0,  70, 1, 0, 10, -10, 1,  80, 16000, 4000,  2, 1.0, 1, 60, 1, 0}, // Heavy Smash
        {   -10, 100, 0, 1,  40, 0, 120, 1, 0,  4,  -4, 2,  60, 16000, 1000,  0, 1.0, 1, 15, 0, 0}, // Subtle Warm
        {    40, 100, 0, 1,  20, 0,  70, 1, 0,  8,  -8, 1, 150, 10000, 1500, -4, 1.5, 0,  0, 0, 0}, // Snare Cut
        {    25, 100, 0, 1,  50, 5, 200, 1, 0,  6,  -6, 2, 200,  8000, 2500, -2, 1.0, 0,  0, 0, 0}, // Vocal Soften
        {   -35, 100, 0, 1,  15, 0,  60, 1, 0,  8,  -8, 1, 200,  8000, 2000,  3, 1.5, 0,  0, 0, 0}, // Acoustic Pick
        {   -55, 100, 0, 1,  10, 0,  50, 1, 0,  9,  -9, 1,  60, 12000, 1500,  2, 1.0, 1, 70, 2, 0}, // EDM Punch
        {   -20, 100, 0, 1,  25, 0, 100, 1, 0,  6,  -6, 0, 100,  4000,  600,  2, 1.0, 0,  0, 0, 0}, // Perc Body
    };
    // clang-format on
    const std::vector<Preset> presets = factoryPresets();
    ASSERT_EQ(presets.size(), rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row)
    {
        // Guards against a mistyped row, where a short row would shift the columns.
        ASSERT_EQ(rows[row].size(), keys.size());
        EXPECT_EQ(presets[row].params.size(), keys.size()) << presets[row].name;
        for (std::size_t column = 0; column < keys.size(); ++column)
            EXPECT_EQ(presets[row].getParam(keys[column], -999.0), rows[row][column])
                << presets[row].name << " " << keys[column];
    }
}

TEST_F(FactoryInstallTest, FirstInstallWritesEveryPresetThatLoadsBackTheSame)
{
    installFactoryPresets(&mManager);
    std::vector<std::string> listed = mManager.listPresets();
    std::vector<std::string> sortedNames = kNamesInOrder;
    std::sort(sortedNames.begin(), sortedNames.end());
    std::sort(listed.begin(), listed.end());
    // Both lists are sorted before comparing, because listPresets promises no order here.
    EXPECT_EQ(listed, sortedNames);

    for (const Preset& preset : factoryPresets())
    {
        Preset loaded;
        ASSERT_TRUE(mManager.loadPreset(preset.name, loaded)) << preset.name;
        EXPECT_EQ(loaded, preset);
    }
    // Files are written as pretty JSON with two-space indentation and sorted keys, so attackTime
    // comes first among the params.
    EXPECT_TRUE(files::read(fileOf("Init"))->starts_with("{\n  \"name\": \"Init\",\n  \"params\": {\n    \"attackTime\": 0.0,\n"));
}

TEST_F(FactoryInstallTest, ExistingFilesAreNeverRewrittenAndDeletedOnesComeBack)
{
    installFactoryPresets(&mManager);
    const std::string edited = R"({"name":"Drum Punch","params":{"tolve":12}})";
    files::write(fileOf("Drum Punch"), edited);
    ASSERT_TRUE(mManager.deletePreset("Mix Glue"));

    // A second install must keep the hand-edited Drum Punch exactly as written and recreate the
    // deleted Mix Glue.
    installFactoryPresets(&mManager);
    EXPECT_EQ(files::read(fileOf("Drum Punch")), edited);
    Preset mixGlue;
    ASSERT_TRUE(mManager.loadPreset("Mix Glue", mixGlue));
    EXPECT_EQ(mixGlue, named(factoryPresets(), "Mix Glue"));
    // The count is back to all fourteen, with no duplicates.
    EXPECT_EQ(mManager.listPresets().size(), kNamesInOrder.size());
}

TEST_F(FactoryInstallTest, NoManagerOrNoFolderIsQuietlySkipped)
{
    EXPECT_NO_THROW(installFactoryPresets(nullptr));

    // A regular file stands where the folder should be, so no Presets folder can be created
    // beneath it.
    files::write(mTemp / "blocker", "");
    PresetManager blocked(mTemp / "blocker");
    EXPECT_NO_THROW(installFactoryPresets(&blocked));
    EXPECT_TRUE(blocked.listPresets().empty());
}
