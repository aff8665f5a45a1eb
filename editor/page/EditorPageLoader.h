#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace fw
{
class EditorDelegate;
class TempFileSystem;
} // namespace fw

// The stored page decoded into a zero-filled buffer; at least one zero byte follows the
// document, since the buffer is handed on as a NUL-terminated string.
struct DecodedEditorPage
{
    std::vector<char> buffer;
    std::size_t size = 0; // bytes of the document
};

DecodedEditorPage decodeEditorPage();

// The editor's initialisation: decodes the page and loads it into the web view as text.
void loadEditorPage(fw::EditorDelegate& editor);

// The way of web views that want a file: writes the page under a temporary name in a
// folder of the plug-in's own under the temporary folder and renames it over
// "editor.html", replacing the previous opening's copy without touching a web view that
// still reads it; loads that file, or the page as text when any step fails.
void loadEditorPageFromFile(fw::EditorDelegate& editor, fw::TempFileSystem& files, std::string_view pluginName);
