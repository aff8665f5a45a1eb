#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The page's choice of theme: the JSON text {"dark": theme}. The theme is the leading
// decimal integer of a string (blanks and a sign before it allowed; 0 without digits),
// the value of an integer, and 0 for anything else or for a number outside the 32-bit
// range. It is not limited to the three themes. Without an object holding "dark"
// there is no request.
struct ThemeRequest
{
    std::int32_t dark = 0;

    static std::optional<ThemeRequest> parse(std::string_view text);
};
