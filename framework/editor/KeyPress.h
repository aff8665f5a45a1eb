#pragma once

#include <string>
#include <string_view>

namespace fw
{

// A key pressed or released in the editor page, as the framework's key entries take it.
struct KeyPress
{
    // Browser key codes from 8 to 123 name the same keys as the virtual-key codes.
    static constexpr int kFirstMappedKeyCode = 8;
    static constexpr int kLastMappedKeyCode = 123;
    static constexpr int kVirtualKeySpace = 32;
    // The key text keeps at most this many bytes.
    static constexpr std::size_t kMaxTextBytes = 4;

    int virtualKey = 0; // 0 for a key the table does not know
    std::string utf8;
    bool shift = false;
    bool control = false;
    bool alt = false;

    // The framework's virtual-key code for a browser key code.
    static int virtualKeyFor(int browserKeyCode) noexcept;
    // The record of a page key event; the text is cut to kMaxTextBytes.
    static KeyPress fromPage(int browserKeyCode, std::string_view text, bool shift, bool control, bool alt);
};

} // namespace fw
