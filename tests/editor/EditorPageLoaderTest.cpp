/*
 * Checks the two ways the built editor page reaches a web view: as HTML text passed through the
 * delegate, or as a file written into a named temporary folder that the view then opens. Each test
 * builds an Editor, calls a loader, and reads back what the recording view was given as documents
 * or file paths. FakeTempFiles wraps the real POSIX temporary file system, so each file step
 * really runs unless its switch is turned off. That lets one test walk the file path's failures
 * one at a time and confirm that each falls back to text and leaves the folder as it was.
 */
#include "editor/page/EditorPageLoader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "editor/page/EditorPage.h"
#include "framework/editor/EditorDelegate.h"
#include "framework/os/TempFileSystem.h"
#include "support/RecordingWebView.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace
{
// The bytes every test compares against; `value()` makes a failed read end the test instead of
// comparing with an empty page.
std::string builtPage()
{
    return files::read(TOLVES_EDITOR_PAGE_HTML).value();
}

// The constructor attaches the view before any loader runs, so the recording view sees every call
// the delegate makes.
struct Editor
{
    fw::EditorDelegate delegate;
    fw::RecordingWebView view;
    Editor() { delegate.attachWebView(view); }
};

// A temporary folder whose steps can be made to fail one at a time.
class FakeTempFiles final : public fw::TempFileSystem
{
public:
    // Left empty, it models a system with no temporary folder; the loader must then skip the file
    // path entirely.
    std::optional<std::string> folder;
    bool folderCreatable = true;
    bool fileOpens = true;
    bool replaces = true;
    fw::PosixTempFileSystem real;

    std::optional<std::string> temporaryFolder() override { return folder; }
    // `&&` short-circuits, so when a step is switched off the real call never runs and the disk is
    // left untouched.
    bool makeFolder(const std::string& path) override { return folderCreatable && real.makeFolder(path); }
    std::FILE* open(const std::string& path, const char* mode) override
    {
        return fileOpens ? real.open(path, mode) : nullptr;
    }
    bool replace(const std::string& from, const std::string& to) override { return replaces && real.replace(from, to); }
    // Never faked, so when the loader cleans up a half-written file it really disappears, and the
    // "nothing left behind" check can see that.
    bool remove(const std::string& path) override { return real.remove(path); }
};

// Returns the file's inode number. EXPECT rather than ASSERT lets a failed stat record a failure
// and return 0 from the zeroed struct.
ino_t fileId(const std::string& path)
{
    struct stat info{};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}
} // namespace

// The buffer must reach past `size` and hold a NUL there, so the page can also be read as a C
// string.
TEST(EditorPageLoader, DecodesTheWholePageWithAZeroAfterIt)
{
    const DecodedEditorPage page = decodeEditorPage();
    EXPECT_EQ(page.size, editorPageSize);
    ASSERT_GT(page.buffer.size(), page.size);
    EXPECT_EQ(page.buffer[page.size], '\0');
    EXPECT_EQ(std::string(page.buffer.data(), page.size), builtPage());
}

TEST(EditorPageLoader, LoadsThePageAsText)
{
    Editor editor;
    loadEditorPage(editor.delegate);
    ASSERT_EQ(editor.view.htmlDocuments().size(), 1u);
    EXPECT_EQ(editor.view.htmlDocuments()[0], builtPage());
    EXPECT_TRUE(editor.view.files().empty());
}

// TMPDIR is pointed at the test's folder, so the real file system resolves its temporary folder
// there.
TEST(EditorPageLoader, WritesOneFileInItsOwnFolderAndReplacesItOnEveryOpening)
{
    TempFolder tmp;
    ScopedEnv tmpdir("TMPDIR", tmp.path());
    fw::PosixTempFileSystem files;
    const std::string expectedPath = tmp / "TarvelTolvesKJ8/editor.html";
    std::ifstream firstReader;
    ino_t firstFile = 0;
    for (int opening = 0; opening < 2; ++opening)
    {
        Editor editor;
        loadEditorPageFromFile(editor.delegate, files, "TarvelTolvesKJ8");
        ASSERT_EQ(editor.view.files(), std::vector<std::string>{expectedPath});
        EXPECT_TRUE(editor.view.htmlDocuments().empty());
        if (opening == 0)
        {
            // This stream is opened on the first copy before the second opening replaces it; it
            // must still read the whole first page afterwards.
            firstReader.open(expectedPath, std::ios::binary); // the first view, still reading
            firstFile = fileId(expectedPath);
        }
    }
    EXPECT_EQ(files::read(expectedPath), builtPage()) << "exactly the document, without the zero bytes";
    // A different inode shows that the second opening renamed a new file into place instead of
    // rewriting the old one.
    EXPECT_NE(fileId(expectedPath), firstFile) << "a new file renamed over, not the old one rewritten";
    const std::string firstText{std::istreambuf_iterator<char>(firstReader), {}};
    EXPECT_EQ(firstText, builtPage()) << "the first view's copy stays whole";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp / "TarvelTolvesKJ8"), {}), 1);
}

// The previous copy is planted first, so each failing step can be shown to leave it untouched
// while the page still arrives as text of exactly `editorPageSize` bytes.
TEST(EditorPageLoader, FallsBackToTextWhenTheFileCannotBeWritten)
{
    TempFolder tmp;
    const std::string folder = tmp / "TarvelTolvesKJ8";
    std::filesystem::create_directory(folder);
    files::write(folder + "/editor.html", "the previous copy");
    const struct
    {
        const char* what;
        bool hasFolder, folderCreatable, fileOpens, replaces;
    } cases[] = {
        {"no temporary folder", false, true, true, true},
        {"folder cannot be made", true, false, true, true},
        {"file does not open", true, true, false, true},
        {"rename fails", true, true, true, false},
    };
    for (const auto& c : cases)
    {
        FakeTempFiles files;
        if (c.hasFolder)
            files.folder = tmp.path();
        files.folderCreatable = c.folderCreatable;
        files.fileOpens = c.fileOpens;
        files.replaces = c.replaces;
        Editor editor;
        loadEditorPageFromFile(editor.delegate, files, "TarvelTolvesKJ8");
        EXPECT_TRUE(editor.view.files().empty()) << c.what;
        ASSERT_EQ(editor.view.htmlDocuments().size(), 1u) << c.what;
        EXPECT_EQ(editor.view.htmlDocuments()[0].size(), editorPageSize) << c.what;
        EXPECT_EQ(files::read(folder + "/editor.html"), "the previous copy") << c.what;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1)
            << c.what << ": nothing left behind";
    }
}
