#include "editor/page/EditorPageLoader.h"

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

struct FileCloser
{
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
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
        std::string folder = *temporary;
        folder += '/';
        folder += pluginName;
        std::string path = folder;
        path += '/';
        path += kPageFileName;
        if (files.makeFolder(folder))
        {
            std::unique_ptr<std::FILE, FileCloser> file(files.open(path, "wb"));
            if (file)
            {
                const bool written = std::fwrite(page.buffer.data(), 1, page.size, file.get()) == page.size;
                const bool closed = std::fclose(file.release()) == 0;
                if (written && closed)
                {
                    editor.loadFile(path);
                    return;
                }
            }
        }
    }
    editor.loadHtml(text); // no usable temporary folder: the page goes in as text
}
