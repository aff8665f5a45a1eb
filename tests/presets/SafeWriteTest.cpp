// Preferences and presets are replaced whole or not at all.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "presets/PreferencesFile.h"
#include "presets/PresetManager.h"
#include "support/TempFolder.h"

namespace
{
// Makes every write past the first few bytes of a file fail (EFBIG), which stops
// writes whatever the user's privileges are.
class FileSizeLimit
{
public:
    // Exceeding RLIMIT_FSIZE normally raises SIGXFSZ, whose default action ends the process.
    // Ignoring the signal makes the write fail with EFBIG instead, and the old handler is kept for
    // the destructor.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &mPrevious);
        mPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Copying the previous limits keeps rlim_max unchanged and lowers only the soft limit, so
        // the destructor is allowed to raise it again.
        rlimit limit = mPrevious;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored before the handler, so the default handler only returns once no write
    // can hit the tiny limit.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &mPrevious);
        std::signal(SIGXFSZ, mPreviousHandler);
    }
    // Copying is disabled so the previous limit and handler are restored exactly once.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit mPrevious{};
    void (*mPreviousHandler)(int) = SIG_DFL;
};

// Smaller than any preset or preferences text, so every save under it fails partway through its
// write.
constexpr rlim_t kTinyFileLimit = 8;

Preset presetWithMix(double mix)
{
    Preset preset;
    preset.setParam("mix", mix);
    return preset;
}
} // namespace

TEST(SafeWrite, AFailedPresetWriteKeepsTheOldFileAndReportsFailure)
{
    TempFolder temp;
    PresetManager manager(temp.path());
    ASSERT_TRUE(manager.savePreset("Keep", presetWithMix(10)));
    // The current content is captured so the failed save can be compared against it byte for byte.
    const auto before = files::read(manager.presetPath("Keep"));

    bool saved = true;
    {
        // The limit is scoped to this block, so the reads and checks afterwards run with the
        // normal limit.
        FileSizeLimit limit(kTinyFileLimit);
        saved = manager.savePreset("Keep", presetWithMix(90));
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(files::read(manager.presetPath("Keep")), before);
    // A failed save must remove its temporary file as well as keep the old one.
    EXPECT_EQ(files::listing(manager.folder()), "Keep.json") << "no temporary file is left behind";
}

TEST(SafeWrite, AFailedPreferencesWriteKeepsTheOldFileAndReportsFailure)
{
    TempFolder temp;
    ASSERT_TRUE(PreferencesFile::SavePreferences({2, "Drum Punch"}, temp.path()));

    bool saved = true;
    {
        FileSizeLimit limit(kTinyFileLimit);
        saved = PreferencesFile::SavePreferences({1, "Mix Glue"}, temp.path());
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(files::read(PreferencesFile::path(temp.path())), R"({"dark":2,"defaultPreset":"Drum Punch"})");
    // Only the preferences file remains in the folder after the failure.
    EXPECT_EQ(files::listing(temp.path()), "preferences.json");
}

TEST(SafeWrite, AFolderInPlaceOfThePresetFileFailsAndStays)
{
    TempFolder temp;
    PresetManager manager(temp.path());
    ::mkdir(manager.presetPath("X").c_str(), 0777);
    // A folder where the preset file should be makes the save fail, and the folder is neither
    // removed nor replaced.
    EXPECT_FALSE(manager.savePreset("X", presetWithMix(1)));
    EXPECT_TRUE(files::isFolder(manager.presetPath("X")));
    EXPECT_EQ(files::listing(manager.folder()), "X.json");
}

TEST(SafeWrite, ASymbolicLinkIsWrittenThroughNotReplaced)
{
    TempFolder temp;
    PresetManager manager(temp.path());
    const std::string real = temp / "elsewhere.json";
    ::symlink(real.c_str(), manager.presetPath("Linked").c_str());
    // The link is created first, while its target is still missing; the target is written
    // afterwards.
    files::write(real, "{}");

    // The save must write through the link to its target, leaving the link itself in place.
    ASSERT_TRUE(manager.savePreset("Linked", presetWithMix(5)));
    EXPECT_TRUE(std::filesystem::is_symlink(manager.presetPath("Linked")));
    Preset loaded;
    ASSERT_TRUE(manager.loadPreset("Linked", loaded));
    // Reading back through the link shows the new value, so the target received the save.
    EXPECT_EQ(loaded.getParam("mix", 0.0), 5.0);
}

TEST(SafeWrite, AReplacedFileKeepsItsPermissionsAndANewOneGetsTheDefaults)
{
    TempFolder temp;
    // With umask 022, a new file gets 0644, which the first check expects.
    const mode_t previous = ::umask(022);
    PresetManager manager(temp.path());
    ASSERT_TRUE(manager.savePreset("New", presetWithMix(1)));
    EXPECT_EQ(files::permissions(manager.presetPath("New")), 0644u);

    ::chmod(manager.presetPath("New").c_str(), 0600);
    // The replacement must keep the 0600 the user set, not fall back to the default mode.
    ASSERT_TRUE(manager.savePreset("New", presetWithMix(2)));
    ::umask(previous);
    EXPECT_EQ(files::permissions(manager.presetPath("New")), 0600u);
}

TEST(SafeWrite, AFileTheUserMadeReadOnlyIsNotReplaced)
{
    // Root ignores the 0444 mode, so the refusal could not be observed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    TempFolder temp;
    PresetManager manager(temp.path());
    ASSERT_TRUE(manager.savePreset("Locked", presetWithMix(1)));
    const auto before = files::read(manager.presetPath("Locked"));
    ::chmod(manager.presetPath("Locked").c_str(), 0444);
    // The folder stays writable, so only the file's own read-only mode keeps the save from
    // replacing it.
    EXPECT_FALSE(manager.savePreset("Locked", presetWithMix(2)));
    EXPECT_EQ(files::read(manager.presetPath("Locked")), before);
}
