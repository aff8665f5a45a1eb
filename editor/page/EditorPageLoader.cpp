#include "editor/page/EditorPageLoader.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "editor/page/EditorPage.h"
#include "framework/editor/EditorDelegate.h"
#include "framework/os/Base64.h"
#include "framework/os/TempFileSystem.h"

namespace
{
constexpr const char* kPageFileName = "editor.html";

constexpr int kTemporaryNameAttempts = 100;

struct FileCloser
{
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

std::atomic<unsigned> gTemporarySerial{0};

// A name of its own in the page's folder for every attempt, so that editors opening at
// the same moment, in this process or another, never write into one file.
std::string temporaryName(const std::string& folder)
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return folder + "/editor-" + std::to_string(now) + "-" + std::to_string(gTemporarySerial.fetch_add(1)) + ".tmp";
}

// Writes the page under a new temporary name and renames it over the page file: a web
// view still reading the previous copy keeps it whole, and no file is left half written.
bool writeNewPageFile(fw::TempFileSystem& files, const std::string& folder, const std::string& path,
                      std::string_view text)
{
    std::string temporary;
    std::unique_ptr<std::FILE, FileCloser> file;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && !file; ++attempt)
    {
        temporary = temporaryName(folder);
        file.reset(files.open(temporary, "wbx")); // never an existing file
    }
    if (!file)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    const bool closed = std::fclose(file.release()) == 0;
    if (written && closed && files.replace(temporary, path))
        return true;
    files.remove(temporary);
    return false;
}
} // namespace

DecodedEditorPage decodeEditorPage()
{
    DecodedEditorPage page;
    page.buffer.assign(editorPageBufferSize(editorPageSize), '\0');
    page.size = fw::base64DecodeInto(std::string_view(editorPage, std::strlen(editorPage)),
                                     reinterpret_cast<std::uint8_t*>(page.buffer.data()), page.buffer.size());
    return page;
}

void loadEditorPage(fw::EditorDelegate& editor)
{
    const DecodedEditorPage page = decodeEditorPage();
    editor.loadHtml(std::string_view(page.buffer.data(), page.size));
}

void loadEditorPageFromFile(fw::EditorDelegate& editor, fw::TempFileSystem& files, std::string_view pluginName)
{
    const DecodedEditorPage page = decodeEditorPage();
    const std::string_view text(page.buffer.data(), page.size);

    const auto temporary = files.temporaryFolder();
    if (temporary && !pluginName.empty())
    {
        const std::string folder = *temporary + "/" + std::string(pluginName);
        const std::string path = folder + "/" + kPageFileName;
        if (files.makeFolder(folder) && writeNewPageFile(files, folder, path, text))
        {
            editor.loadFile(path);
            return;
        }
    }
    editor.loadHtml(text); // no usable temporary folder: the page goes in as text
}
