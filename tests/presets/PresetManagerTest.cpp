/*
 * Checks the preset store kept in a Presets subfolder of a settings folder. It covers how a name
 * maps to a file, how presets are saved as indented JSON, loaded leniently, listed, found and
 * deleted, and how every operation fails quietly when the folder or the name cannot be used. The
 * fixture's manager is built over a fresh temporary folder, so Presets already exists when each
 * test body starts. makePreset fills a record through setParam. WorkingFolder lets one test use
 * relative paths and puts the previous current folder back when it goes out of scope.
 */
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "support/TempFolder.h"

namespace
{
class PresetManagerTest : public ::testing::Test
{
protected:
    std::string presets() const { return mTemp / "Presets"; }
    std::string presetFile(const std::string& fileName) const { return presets() + "/" + fileName; }

    TempFolder mTemp;
    // Declared after mTemp, so the temporary folder exists before the manager creates Presets
    // inside it.
    PresetManager mManager{mTemp.path()};
};

// Params are set in list order through setParam, the same path the code under test uses.
Preset makePreset(std::string name, std::initializer_list<std::pair<const std::string, double>> params)
{
    Preset preset;
    preset.name = std::move(name);
    for (const auto& [key, value] : params)
        preset.setParam(key, value);
    return preset;
}

// Keeps the current folder for the duration of a test that works with relative paths.
class WorkingFolder
{
public:
    // The previous folder is captured before switching; std::filesystem::current_path throws if
    // the target does not exist.
    explicit WorkingFolder(const std::string& folder) : mPrevious(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    // Restoring in the destructor also runs when an ASSERT returns early from the test body.
    ~WorkingFolder() { std::filesystem::current_path(mPrevious); }

private:
    std::filesystem::path mPrevious;
};
} // namespace

TEST_F(PresetManagerTest, ConstructorCreatesThePresetsFolderOnly)
{
    EXPECT_TRUE(files::isFolder(presets()));
    EXPECT_EQ(mManager.folder(), presets());
    EXPECT_EQ(mManager.ensureFolder(), 0);

    // The manager creates only Presets itself, never a missing settings folder; ensureFolder then
    // reports -1, where success gives 0.
    PresetManager deeper(mTemp / "missing");
    EXPECT_FALSE(files::isFolder(mTemp / "missing"));
    EXPECT_EQ(deeper.ensureFolder(), -1);
}

TEST_F(PresetManagerTest, PresetsFolderPathJoinsWithOneSeparator)
{
    // Makes "base" and the empty settings path resolve inside the temporary folder.
    WorkingFolder inTemp(mTemp.path());
    // A trailing '/' or '\\' is reused instead of doubled, and an empty settings path gives a bare
    // relative "Presets".
    const std::pair<std::string, std::string> cases[] = {
        {"base", "base/Presets"},
        {"base/", "base/Presets"},
        {"base\\", "base\\Presets"},
        {"", "Presets"},
    };
    ::mkdir("base", 0777);
    for (const auto& [settings, expected] : cases)
        EXPECT_EQ(PresetManager(settings).folder(), expected) << settings;
}

TEST_F(PresetManagerTest, FileNameReplacesOnlyTheNineUnsafeBytes)
{
    const std::pair<std::string, std::string> cases[] = {
        {R"(a"b*c/d:e<f>g?h\i|j)", "a_b_c_d_e_f_g_h_i_j.json"},
        {"../up", ".._up.json"},
        {" Café\t\x01 ", " Café\t\x01 .json"},
        {"", ".json"},
    };
    for (const auto& [name, fileName] : cases)
        EXPECT_EQ(mManager.presetPath(name), presetFile(fileName));
}

TEST_F(PresetManagerTest, SaveWritesIndentedJsonWithKeysInByteOrderAndNoFinalLineEnd)
{
    // The params are given unsorted. The expected text has "Zed" first because uppercase bytes
    // sort before lowercase, whole numbers gain ".0", the record's own name is escaped, and there
    // is no final line end.
    const Preset preset = makePreset("Kick \"Big\" ✓", {{"tolve", -45}, {"focusBellQ", 1.5}, {"mix", 100}, {"Zed", 0.707}});
    ASSERT_TRUE(mManager.savePreset("Kick", preset));
    EXPECT_EQ(files::read(presetFile("Kick.json")), "{\n"
                                                     "  \"name\": \"Kick \\\"Big\\\" ✓\",\n"
                                                     "  \"params\": {\n"
                                                     "    \"Zed\": 0.707,\n"
                                                     "    \"focusBellQ\": 1.5,\n"
                                                     "    \"mix\": 100.0,\n"
                                                     "    \"tolve\": -45.0\n"
                                                     "  }\n"
                                                     "}");

    // A record with an empty name is written under the save name "Empty", and an empty params map
    // is written as {} on one line.
    ASSERT_TRUE(mManager.savePreset("Empty", Preset{}));
    EXPECT_EQ(files::read(presetFile("Empty.json")), "{\n  \"name\": \"Empty\",\n  \"params\": {}\n}");
}

TEST_F(PresetManagerTest, NamesThatShareASafeFormShareOneFile)
{
    Preset preset = makePreset("", {{"mix", 50}});
    // "Kick/Snare" is stored as Kick_Snare.json, but the listing shows the name kept inside the
    // file, not the file stem.
    ASSERT_TRUE(mManager.savePreset("Kick/Snare", preset));
    EXPECT_EQ(files::listing(presets()), "Kick_Snare.json");
    EXPECT_EQ(mManager.listPresets(), std::vector<std::string>{"Kick/Snare"});

    Preset loaded;
    // The loaded record takes the requested name, whatever name the file holds.
    ASSERT_TRUE(mManager.loadPreset("Kick/Snare", loaded));
    EXPECT_EQ(loaded, makePreset("Kick/Snare", {{"mix", 50}}));

    // "Kick:Snare" maps to the same safe file name, so this save replaces the previous preset
    // rather than adding one.
    ASSERT_TRUE(mManager.savePreset("Kick:Snare", preset));
    EXPECT_EQ(files::listing(presets()), "Kick_Snare.json");
    EXPECT_EQ(mManager.listPresets(), std::vector<std::string>{"Kick:Snare"});
}

TEST_F(PresetManagerTest, LoadRules)
{
    struct Case
    {
        std::string text;
        bool loaded;
        std::map<std::string, double, std::less<>> params; // besides the record's own "keep"
    };
    // Any text that parses as JSON counts as loaded. Only numeric params are copied, including
    // 18446744073709551615 as a double, and strings, booleans, null, arrays and objects are
    // skipped. A top-level array or non-object params loads with nothing added. Comments, trailing
    // text, empty text or non-JSON fail.
    const Case cases[] = {
        {R"({"name":"Other","params":{"a":1,"b":-2,"c":1.5,"d":"12","e":true,"f":null,"g":[1],"h":{}}})",
         true,
         {{"a", 1}, {"b", -2}, {"c", 1.5}}},
        {R"({"params":{"keep":8,"big":18446744073709551615}})", true, {{"keep", 8}, {"big", 18446744073709551615.0}}},
        {"\n{ \"params\" :\n { \"a\" : 1 } }\n", true, {{"a", 1}}},
        {R"({})", true, {}},
        {R"([])", true, {}},
        {R"({"params":[1,2]})", true, {}},
        {R"({"params":"x"})", true, {}},
        {R"(not json)", false, {}},
        {R"({"params":{"a":1}} // note)", false, {}},
        {R"({"params":{"a":1}} {})", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases)
    {
        files::write(presetFile("P.json"), c.text);
        // The record starts with its own name and "keep" so the test can see that loading merges
        // into it instead of clearing it.
        Preset record = makePreset("before", {{"keep", 7}});
        EXPECT_EQ(mManager.loadPreset("P", record), c.loaded) << c.text;

        // A successful load renames the record to the requested "P" even when the file says
        // "Other"; a failed one leaves the record exactly as it was.
        Preset expected = makePreset(c.loaded ? "P" : "before", {{"keep", 7}});
        for (const auto& [key, value] : c.params)
            expected.setParam(key, value);
        EXPECT_EQ(record, expected) << c.text;
    }
}

TEST_F(PresetManagerTest, MissingFileOrFolderDoesNotLoad)
{
    Preset record;
    EXPECT_FALSE(mManager.loadPreset("Nothing", record));
    ::mkdir(presetFile("X.json").c_str(), 0777);
    // presetExists is satisfied by a folder at X.json, yet loading it fails and leaves the record
    // untouched.
    EXPECT_TRUE(mManager.presetExists("X"));
    EXPECT_FALSE(mManager.loadPreset("X", record));
    EXPECT_EQ(record, Preset{});
}

TEST_F(PresetManagerTest, ListShowsFileNamesOrStemsSortedWithDuplicates)
{
    // The listing shows the file's "name" whenever it is a string, even an empty one (e.json gives
    // ""). Otherwise it shows the stem: a non-string name, unparsable text or an array. A file
    // named just ".json", an uppercase suffix and other suffixes are left out, and a folder ending
    // in .json is listed.
    files::write(presetFile("a.json"), R"({"name":"Alpha"})");
    files::write(presetFile("b.json"), R"({"params":{}})");
    files::write(presetFile("c.json"), R"({"name":5})");
    files::write(presetFile("d.json"), R"(broken)");
    files::write(presetFile("e.json"), R"({"name":""})");
    files::write(presetFile("f.json"), R"(["name"])");
    files::write(presetFile("g.json"), R"({"name":"Alpha"})");
    files::write(presetFile("h.json"), R"({"name":"Dup"} // trailing)");
    files::write(presetFile("Upper.JSON"), R"({"name":"Hidden"})");
    files::write(presetFile(".json"), R"({"name":"Empty name file"})");
    files::write(presetFile("x.json.bak"), R"({"name":"Backup"})");
    files::write(presetFile("notes.txt"), "");
    ::mkdir(presetFile("Folder.json").c_str(), 0777);

    // Duplicates are kept, and the order lowers letters before comparing bytes, so "f" comes
    // before "Folder".
    const std::vector<std::string> expected{"", "Alpha", "Alpha", "b", "c", "d", "f", "Folder", "h"};
    EXPECT_EQ(mManager.listPresets(), expected);
}

TEST_F(PresetManagerTest, ListOfAMissingFolderIsEmpty)
{
    std::filesystem::remove_all(presets());
    EXPECT_TRUE(mManager.listPresets().empty());
}

TEST_F(PresetManagerTest, ExistsAndDelete)
{
    ASSERT_TRUE(mManager.savePreset("A", Preset{}));
    EXPECT_TRUE(mManager.presetExists("A"));
    // The name must match exactly: "a" does not find A.json.
    EXPECT_FALSE(mManager.presetExists("a"));
    EXPECT_TRUE(mManager.deletePreset("A"));
    EXPECT_FALSE(mManager.presetExists("A"));
    // Deleting a preset that is already gone reports false.
    EXPECT_FALSE(mManager.deletePreset("A"));
}

// A name that is not valid UTF-8, or that holds a zero byte, is refused by every operation. A file
// planted where such a name would lead must survive unchanged.
TEST_F(PresetManagerTest, UnusableNamesAddressNoFile)
{
    using namespace std::string_literals;
    // A name with a zero byte would be cut there, addressing the file "Evil".
    const struct
    {
        std::string name, fileItWouldAddress;
    } cases[] = {
        {"Caf\xE9", "Caf\xE9.json"}, // Latin-1, as a user's own file may be named
        {"Evil\0x.json"s.substr(0, 6), "Evil"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fileItWouldAddress);
        const std::string text = R"({"name":"ok","params":{"mix":1}})";
        files::write(presetFile(c.fileItWouldAddress), text);
        Preset loaded;
        EXPECT_FALSE(mManager.loadPreset(c.name, loaded));
        EXPECT_FALSE(mManager.presetExists(c.name));
        // Starting from true means EXPECT_FALSE only passes if savePreset actually returned false.
        bool saved = true;
        EXPECT_NO_THROW(saved = mManager.savePreset(c.name, makePreset("ok", {{"mix", 2}})));
        EXPECT_FALSE(saved);
        EXPECT_FALSE(mManager.deletePreset(c.name));
        EXPECT_EQ(files::read(presetFile(c.fileItWouldAddress)), text);
    }
    // A valid name with an invalid key or record name cannot be written either.
    bool saved = true;
    // An invalid param key or record name also makes the save fail, even under a valid preset
    // name.
    EXPECT_NO_THROW(saved = mManager.savePreset("Cafe", makePreset("ok", {{"k\xFF", 1}})));
    EXPECT_FALSE(saved);
    EXPECT_NO_THROW(saved = mManager.savePreset("Cafe", makePreset("Caf\xE9", {})));
    EXPECT_FALSE(saved);
    // Only the two files written by the loop remain, so no Cafe.json was created.
    EXPECT_EQ(files::listing(presets()), "Caf\xE9.json|Evil");
}

TEST_F(PresetManagerTest, AFolderThatCannotBeCreatedFailsEveryOperationQuietly)
{
    // A regular file where the settings folder should be, so Presets can never be created beneath
    // it.
    files::write(mTemp / "blocker", "");
    PresetManager blocked(mTemp / "blocker");
    EXPECT_EQ(blocked.ensureFolder(), -1);
    EXPECT_FALSE(blocked.savePreset("A", Preset{}));
    EXPECT_TRUE(blocked.listPresets().empty());
    EXPECT_FALSE(blocked.presetExists("A"));
    Preset record;
    EXPECT_FALSE(blocked.loadPreset("A", record));
}

TEST_F(PresetManagerTest, SaveRecreatesAPresetsFolderRemovedMeanwhile)
{
    std::filesystem::remove_all(presets());
    // Save makes the folder again when it has gone since construction.
    EXPECT_TRUE(mManager.savePreset("A", Preset{}));
    EXPECT_TRUE(mManager.presetExists("A"));
}

TEST_F(PresetManagerTest, ConcurrentSavesFromTwoInstancesNeverExposeAPartialFile)
{
    // Two instances share the folder with no lock between them; each save must
    // replace the file whole, so a reader always sees one complete version.
    PresetManager other(mTemp.path());
    Preset big;
    // With 200 params, the file is large enough that a partly written file would show up as a
    // parse failure or a short param count.
    for (int i = 0; i < 200; ++i)
        big.setParam("key" + std::to_string(i), i);
    ASSERT_TRUE(mManager.savePreset("Shared", big));

    std::atomic<bool> stop{false};
    // Saves as fast as possible until stopped, ignoring each result; only the reader's view is
    // checked.
    auto writer = [&](PresetManager& manager) {
        while (!stop)
            manager.savePreset("Shared", big);
    };
    std::thread first(writer, std::ref(mManager));
    std::thread second(writer, std::ref(other));
    int complete = 0;
    // Every one of the 200 loads, made while both writers run, must see a complete record.
    for (int i = 0; i < 200; ++i)
    {
        Preset record;
        if (mManager.loadPreset("Shared", record) && record.params.size() == big.params.size())
            ++complete;
    }
    stop = true;
    first.join();
    second.join();
    EXPECT_EQ(complete, 200);
    // Each save's temporary file must have been renamed or removed, leaving only the preset
    // itself.
    EXPECT_EQ(files::listing(presets()), "Shared.json") << "no temporary file is left behind";
}
