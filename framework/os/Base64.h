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
// The same text appended to out, for callers that build a larger text around it.
void base64Append(std::string& out, const void* data, std::size_t size);
// Characters of the base64 text of size bytes: 4 x ceil(size / 3).
constexpr std::size_t base64Length(std::size_t size) noexcept { return (size + 2) / 3 * 4; }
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
