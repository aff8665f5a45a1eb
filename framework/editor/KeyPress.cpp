/*
 * Builds the framework's key record from a page key event by mapping the browser code and copying
 * the modifiers.
 */
#include "framework/editor/KeyPress.h"

namespace fw
{

int KeyPress::virtualKeyFor(int browserKeyCode) noexcept
{
    // For example, 65 maps to 65, while 7 or 200 map to 0.
    return browserKeyCode >= kFirstMappedKeyCode && browserKeyCode <= kLastMappedKeyCode ? browserKeyCode : 0;
}

KeyPress KeyPress::fromPage(int browserKeyCode, std::string_view text, bool shift, bool control, bool alt)
{
    KeyPress key;
    key.virtualKey = virtualKeyFor(browserKeyCode);
    key.utf8 = std::string(text.substr(0, kMaxTextBytes));
    key.shift = shift;
    key.control = control;
    key.alt = alt;
    return key;
}

} // namespace fw
