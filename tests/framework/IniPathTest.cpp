/*
 * Checks the order in which fw::INIPath picks a settings folder: a non-empty TOLVES_SETTINGS_DIR
 * as it is, then an absolute XDG_DATA_HOME with the name appended, then HOME's .local/share, else
 * an empty string. The fixture clears the three variables before each test and puts back their
 * earlier values afterwards, and the tests check which parent folders get created.
 */
#include "framework/os/IniPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/TempFolder.h"

namespace
{
constexpr const char* kName = "TarvelTolvesKJ8";

// Sets the three variables INIPath reads for one test and restores them afterwards.
class IniPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : kVariables)
        {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt so that TearDown unsets it again instead of
            // setting it empty.
            mSaved.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    void TearDown() override
    {
        for (std::size_t i = 0; i < std::size(kVariables); ++i)
            mSaved[i] ? ::setenv(kVariables[i], mSaved[i]->c_str(), 1) : ::unsetenv(kVariables[i]);
    }
    static void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

    static constexpr const char* kVariables[] = {"TOLVES_SETTINGS_DIR", "XDG_DATA_HOME", "HOME"};
    std::vector<std::optional<std::string>> mSaved;
    TempFolder mTemp;
};
} // namespace

TEST_F(IniPathTest, OverrideIsTheFolderItselfWithoutTrailingSeparatorAndIsNotCreated)
{
    set("XDG_DATA_HOME", mTemp / "xdg");
    set("TOLVES_SETTINGS_DIR", mTemp / "mine//");
    EXPECT_EQ(fw::INIPath(kName), mTemp / "mine");
    EXPECT_FALSE(files::isFolder(mTemp / "mine"));
    EXPECT_FALSE(files::isFolder(mTemp / "xdg"));

    set("TOLVES_SETTINGS_DIR", "/");
    EXPECT_EQ(fw::INIPath(kName), "/");
}

TEST_F(IniPathTest, AbsoluteDataHomeGetsTheNameAndItsMissingParentsAreCreated)
{
    set("TOLVES_SETTINGS_DIR", ""); // empty counts as not set
    set("XDG_DATA_HOME", mTemp / "a/b/");
    set("HOME", mTemp / "home");
    // The trailing separator in the value does not lead to a doubled one before the name.
    EXPECT_EQ(fw::INIPath(kName), mTemp / "a/b/" + kName);
    EXPECT_TRUE(files::isFolder(mTemp / "a/b"));
    EXPECT_FALSE(files::isFolder(mTemp / "a/b/" + kName)) << "the settings folder itself is the caller's";
}

TEST_F(IniPathTest, RelativeOrMissingDataHomeFallsBackToHome)
{
    set("HOME", mTemp / "home/");
    const std::string expected = mTemp / "home/.local/share/" + kName;
    EXPECT_EQ(fw::INIPath(kName), expected);
    EXPECT_TRUE(files::isFolder(mTemp / "home/.local/share"));

    set("XDG_DATA_HOME", "relative/data");
    // A relative XDG_DATA_HOME is passed over in favour of HOME.
    EXPECT_EQ(fw::INIPath(kName), expected);
}

TEST_F(IniPathTest, NoFolderCanBeFoundWithoutAnyVariable)
{
    EXPECT_EQ(fw::INIPath(kName), "");
    set("HOME", "");
    EXPECT_EQ(fw::INIPath(kName), "");
}
