#pragma once

#include <string_view>

// The order of the preset list: bytes compared as unsigned values with the 26 ASCII
// capitals lowered (whatever locale the host set); names equal that way fall back
// to plain byte order, so "ABC" < "Abc" < "aBc" < "abc".
bool presetNameLess(std::string_view first, std::string_view second) noexcept;
