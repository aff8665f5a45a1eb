#pragma once

#include <string>
#include <string_view>

namespace fw
{

// Converts UTF-16 text to UTF-8. A surrogate without its partner becomes U+FFFD, as the
// platform's own conversion does, so the result is always valid UTF-8.
std::string utf16ToUtf8(std::u16string_view text);

} // namespace fw
