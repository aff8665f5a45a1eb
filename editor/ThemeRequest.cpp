/*
 * Reads the page's theme choice from JSON and maps the "dark" member to a 32-bit integer by its
 * type. A string goes through a strtol-like reader of the leading integer, an integer through a
 * range check, and anything else becomes 0. Out-of-range values become 0; they are not clamped.
 */
#include "editor/ThemeRequest.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "framework/editor/PageJson.h"

namespace
{
constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::lowest();
constexpr std::int64_t kHighest = std::numeric_limits<std::int32_t>::max();
constexpr std::string_view kBlanks = " \t\n\v\f\r";

// The C library's reading of a decimal integer at the start of a text, checked
// against the 32-bit range instead of overflowing.
std::int32_t leadingInteger(std::string_view text)
{
    std::size_t i = text.find_first_not_of(kBlanks);
    // An empty or all-blank string reads as 0.
    if (i == std::string_view::npos)
        return 0;
    const bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+')
        ++i;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Stopping just past the 32-bit range keeps the 64-bit magnitude from overflowing on long
        // digit runs. kHighest + 1 is let through so that -2147483648 still fits.
        if (magnitude > kHighest + 1)
            return 0;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    // "-2147483648" negates to kLowest and is kept; "2147483648" exceeds kHighest and gives 0.
    return value < kLowest || value > kHighest ? 0 : static_cast<std::int32_t>(value);
}

std::int32_t themeValue(const nlohmann::json& dark)
{
    if (dark.is_string())
        return leadingInteger(dark.get_ref<const std::string&>());
    // Checked before is_number_integer, which is also true for unsigned numbers; a large unsigned
    // value read as int64 would wrap.
    if (dark.is_number_unsigned())
    {
        const auto value = dark.get<std::uint64_t>();
        return value > static_cast<std::uint64_t>(kHighest) ? 0 : static_cast<std::int32_t>(value);
    }
    if (dark.is_number_integer())
    {
        const auto value = dark.get<std::int64_t>();
        return value < kLowest || value > kHighest ? 0 : static_cast<std::int32_t>(value);
    }
    // Floats, booleans, null, arrays and objects all give 0.
    return 0;
}
} // namespace

std::optional<ThemeRequest> ThemeRequest::parse(std::string_view text)
{
    const auto request = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    const nlohmann::json* dark = fw::pagejson::member(request, "dark");
    if (dark == nullptr)
        return std::nullopt;
    return ThemeRequest{themeValue(*dark)};
}
