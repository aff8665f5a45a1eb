#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw
{

// Standard base64 ("A-Z a-z 0-9 + /") with "=" fill and no line breaks.
std::string base64Encode(const void* data, std::size_t size);
inline std::string base64Encode(std::string_view bytes) { return base64Encode(bytes.data(), bytes.size()); }

// Decodes into out[0 .. capacity): stops at the first character outside the alphabet ("="
// and NUL included) or when out is full; bits that do not complete a byte are dropped.
// Returns the number of bytes written; the rest of out is left as it was.
std::size_t base64DecodeInto(std::string_view text, std::uint8_t* out, std::size_t capacity) noexcept;

// Decodes the data of a page message the way the page bridge expects: the result always
// holds (3 x length) / 4 bytes, zero where nothing was decoded; decoding stops at the
// first character outside the alphabet ("=" included) or when the buffer is full.
// The fill is not subtracted, so fill characters leave zero bytes at the end.
std::vector<std::uint8_t> decodePageData(std::string_view text);

} // namespace fw
