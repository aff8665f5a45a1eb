/*
 * Compares two names byte by byte with ASCII capitals lowered, then by length, then by raw bytes.
 * This gives a strict total order that std::sort can use.
 */
#include "presets/PresetNameLess.h"

#include <algorithm>

namespace
{
constexpr unsigned char asciiLower(unsigned char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}
} // namespace

bool presetNameLess(std::string_view first, std::string_view second) noexcept
{
    const std::size_t common = std::min(first.size(), second.size());
    for (std::size_t i = 0; i < common; ++i)
    {
        const unsigned char a = asciiLower(static_cast<unsigned char>(first[i]));
        const unsigned char b = asciiLower(static_cast<unsigned char>(second[i]));
        if (a != b)
            return a < b;
    }
    // A folded prefix sorts first: "Ab" comes before "abc".
    if (first.size() != second.size())
        return first.size() < second.size();
    return first < second; // char_traits<char> compares bytes as unsigned
}
