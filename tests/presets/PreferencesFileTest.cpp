/*
 * Checks that loading preferences from a settings folder falls back to defaults (dark 0, empty
 * default preset) whenever the file is missing, unreadable or malformed, and that saving writes
 * compact JSON and nothing else. The fixture builds every path from a fresh temporary folder, so
 * each test starts with no settings folder at all. store creates the folder and writes raw text,
 * and load reads it back through LoadPreferences. The load cases all rewrite the same file in one
 * loop, so each case sees only its own text.
 */
#include "presets/PreferencesFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "support/TempFolder.h"

namespace
{
class PreferencesFileTest : public ::testing::Test
{
protected:
    // The settings folder sits one level below the temporary root, so its parent always exists
    // unless a test removes or blocks it.
    std::string folder() const { return mTemp / "TarvelTolvesKJ8"; }
    // Taken from PreferencesFile::path, so the tests follow whatever file name the code itself
    // uses.
    std::string file() const { return PreferencesFile::path(folder()); }
    void store(const std::string& text) const
    {
        ::mkdir(folder().c_str(), 0777);
        files::write(file(), text);
    }
    Preferences load() const { return PreferencesFile::LoadPreferences(folder()); }

    TempFolder mTemp;
};

// One stored text with the theme and default preset that loading it must give.
struct LoadCase
{
    std::string text;
    std::int32_t dark;
    std::string defaultPreset;
};
} // namespace

TEST_F(PreferencesFileTest, FirstStartCreatesTheFolderWithDefaultPermissionsAndGivesDefaults)
{
    // The umask is fixed at 022 so the expected 0755 does not depend on the environment's mask. It
    // is restored right after the load so later tests are unaffected.
    const mode_t previous = ::umask(022);
    const Preferences loaded = load();
    ::umask(previous);

    EXPECT_EQ(loaded.dark, 0);
    EXPECT_EQ(loaded.defaultPreset, "");
    ASSERT_TRUE(files::isFolder(folder()));
    EXPECT_EQ(files::permissions(folder()), 0755u);
    EXPECT_FALSE(files::read(file())) << "loading never writes the file";
}

TEST_F(PreferencesFileTest, AnExistingFolderKeepsItsPermissions)
{
    for (const mode_t mode : {0700u, 0500u})
    {
        ::mkdir(folder().c_str(), 0700);
        ::chmod(folder().c_str(), mode);
        load();
        // A save is only attempted in the writable 0700 mode. The assertion that follows requires
        // that neither load nor save changes an existing folder's mode.
        if (mode == 0700u)
        {
            EXPECT_TRUE(PreferencesFile::SavePreferences({1, "x"}, folder()));
        }
        EXPECT_EQ(files::permissions(folder()), mode);
    }
    ::chmod(folder().c_str(), 0700);
}

TEST_F(PreferencesFileTest, LoadRules)
{
    // Worked rules: 2.9 truncates to 2 and is kept, while 3 and -1 are out of range and give 0 but
    // keep the preset. A non-numeric theme discards the whole file's values, whereas a non-string
    // preset only clears the preset. 4294967298 would wrap to 2 in 32 bits and -4294967295 to 1,
    // yet both must give 0. Key order and unknown keys do not matter. Comments, trailing text, a
    // trailing comma, a non-object top level, empty text and invalid UTF-8 all give full defaults.
    const LoadCase cases[] = {
        {R"({"dark":2,"defaultPreset":"Drum Punch"})", 2, "Drum Punch"},
        {R"({"dark":2.9,"defaultPreset":"A"})", 2, "A"},
        {R"({"dark":true})", 1, ""},
        {R"({"dark":false})", 0, ""},
        {R"({"dark":-1,"defaultPreset":"A"})", 0, "A"},
        {R"({"dark":3})", 0, ""},
        {R"({"dark":-0.5})", 0, ""},
        {R"({"dark":-0.99,"defaultPreset":"A"})", 0, "A"},
        // Out of the integer range means out of range, never a wrapped value.
        {R"({"dark":1e300,"defaultPreset":"A"})", 0, "A"},
        {R"({"dark":-1e300})", 0, ""},
        {R"({"dark":4294967298})", 0, ""},
        {R"({"dark":-4294967295})", 0, ""},
        {R"({"dark":18446744073709551615})", 0, ""},
        // An unconvertible theme loses a valid default preset too.
        {R"({"dark":"2","defaultPreset":"A"})", 0, ""},
        {R"({"dark":null,"defaultPreset":"A"})", 0, ""},
        {R"({"dark":[1],"defaultPreset":"A"})", 0, ""},
        {R"({"dark":{},"defaultPreset":"A"})", 0, ""},
        {R"({"dark":1,"defaultPreset":5})", 1, ""},
        {R"({"defaultPreset":"Caf\u00e9 ✓"})", 0, "Café ✓"},
        {R"({"zzz":1,"dark":1,"aaa":[],"defaultPreset":"B"})", 1, "B"},
        {" \n{ \"dark\" : 1 }\n", 1, ""},
        {R"([1,2])", 0, ""},
        {R"("text")", 0, ""},
        {R"({"dark":1} // note)", 0, ""},
        {R"(/* note */{"dark":1})", 0, ""},
        {R"({"dark":1} {})", 0, ""},
        {R"({"dark":1,)", 0, ""},
        {"", 0, ""},
        {"{\"defaultPreset\":\"\xC3\x28\"}", 0, ""}, // invalid UTF-8 does not parse
    };
    for (const LoadCase& c : cases)
    {
        // Each case overwrites the same file, so no earlier case can leak into a later one.
        store(c.text);
        const Preferences loaded = load();
        // The case text is streamed into the failure message so a failing row can be identified.
        EXPECT_EQ(loaded.dark, c.dark) << c.text;
        EXPECT_EQ(loaded.defaultPreset, c.defaultPreset) << c.text;
    }
}

TEST_F(PreferencesFileTest, MissingFileOrFolderInPlaceOfTheFileGivesDefaults)
{
    ::mkdir(folder().c_str(), 0777);
    // The folder exists but the file does not: defaults are returned.
    EXPECT_EQ(load().dark, 0);
    ::mkdir(file().c_str(), 0777);
    // A folder standing where the file should be is read as "no preferences", not as an error.
    EXPECT_EQ(load().defaultPreset, "");
}

TEST_F(PreferencesFileTest, SaveWritesTheCompactTextByteForByte)
{
    ASSERT_TRUE(PreferencesFile::SavePreferences({2, "Drum Punch"}, folder()));
    EXPECT_EQ(files::read(file()), R"({"dark":2,"defaultPreset":"Drum Punch"})");
    // 39 is exactly the byte count of the compact text above, so this proves there is no trailing
    // newline or padding.
    EXPECT_EQ(files::read(file())->size(), 39u);

    // A value-initialised Preferences saves as theme 0 and an empty preset name.
    ASSERT_TRUE(PreferencesFile::SavePreferences({}, folder()));
    EXPECT_EQ(files::read(file()), R"({"dark":0,"defaultPreset":""})");

    ASSERT_TRUE(PreferencesFile::SavePreferences({1, "Café \"q\" \\"}, folder()));
    EXPECT_EQ(files::read(file()), R"({"dark":1,"defaultPreset":"Café \"q\" \\"})");
}

TEST_F(PreferencesFileTest, AnyThemeIsWrittenUnchangedAndReadsBackAsAutomaticWhenOutOfRange)
{
    // Saving does not range-check the theme; 7 goes to disk as is.
    ASSERT_TRUE(PreferencesFile::SavePreferences({7, "Mix Glue"}, folder()));
    EXPECT_EQ(files::read(file()), R"({"dark":7,"defaultPreset":"Mix Glue"})");
    const Preferences loaded = load();
    // The range check happens only on load, where 7 becomes 0 while the preset survives.
    EXPECT_EQ(loaded.dark, 0);
    EXPECT_EQ(loaded.defaultPreset, "Mix Glue");
}

TEST_F(PreferencesFileTest, SaveDropsKeysItDoesNotKnow)
{
    store(R"({"dark":1,"extra":true,"defaultPreset":"B"})");
    // A load-then-save round trip writes only the two known fields, so "extra" disappears.
    ASSERT_TRUE(PreferencesFile::SavePreferences(load(), folder()));
    EXPECT_EQ(files::read(file()), R"({"dark":1,"defaultPreset":"B"})");
}

TEST_F(PreferencesFileTest, SaveCreatesAMissingFolderOfOneLevelOnly)
{
    EXPECT_TRUE(PreferencesFile::SavePreferences({1, "A"}, folder()));
    EXPECT_TRUE(files::read(file()));

    const std::string deeper = mTemp / "missing/TarvelTolvesKJ8";
    // Only the last folder level is created; a missing parent makes the save fail.
    EXPECT_FALSE(PreferencesFile::SavePreferences({1, "A"}, deeper));
    // A failed save leaves no partly created folder chain behind.
    EXPECT_FALSE(files::isFolder(mTemp / "missing"));
}

TEST_F(PreferencesFileTest, InvalidUtf8DefaultPresetIsRefusedWithoutThrowingAndKeepsTheOldFile)
{
    ASSERT_TRUE(PreferencesFile::SavePreferences({2, "Drum Punch"}, folder()));
    // Starting from true means the EXPECT_FALSE below can only pass if the call really returned
    // false.
    bool saved = true;
    // A lone 0xE9 byte is not valid UTF-8, so the save must be refused.
    EXPECT_NO_THROW(saved = PreferencesFile::SavePreferences({1, "Caf\xE9"}, folder()));
    EXPECT_FALSE(saved);
    // The earlier content survives the refused save unchanged.
    EXPECT_EQ(files::read(file()), R"({"dark":2,"defaultPreset":"Drum Punch"})");
}

TEST_F(PreferencesFileTest, AFolderThatCannotBeCreatedGivesDefaultsAndSavesNothing)
{
    // A regular file where the parent folder should be: no permission bits involved,
    // so this fails for root as well.
    files::write(mTemp / "blocker", "");
    const std::string blocked = mTemp / "blocker/TarvelTolvesKJ8";
    // Loading through a path whose parent is a regular file still gives defaults rather than
    // throwing.
    EXPECT_EQ(PreferencesFile::LoadPreferences(blocked).dark, 0);
    EXPECT_FALSE(PreferencesFile::SavePreferences({2, "A"}, blocked));
    // The blocking file keeps its empty content, so neither call wrote into it.
    EXPECT_EQ(files::read(mTemp / "blocker"), "");
}

TEST_F(PreferencesFileTest, AReadOnlyParentGivesDefaultsAndSavesNothing)
{
    // Root ignores the 0500 mode, so the test would not exercise a refusal there.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    ::chmod(mTemp.path().c_str(), 0500);
    EXPECT_EQ(load().defaultPreset, "");
    EXPECT_FALSE(PreferencesFile::SavePreferences({2, "A"}, folder()));
    ::chmod(mTemp.path().c_str(), 0700);
    // Access is restored first so the check can look inside; no folder may have been made.
    EXPECT_FALSE(files::isFolder(folder()));
}

TEST_F(PreferencesFileTest, NoSettingsFolderGivesDefaultsAndWritesNowhere)
{
    // An empty settings path yields defaults on load and a refused save.
    EXPECT_EQ(PreferencesFile::LoadPreferences("").dark, 0);
    EXPECT_FALSE(PreferencesFile::SavePreferences({2, "A"}, ""));
}
