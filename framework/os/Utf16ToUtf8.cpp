/*
 * Walks UTF-16 code units and joins each high surrogate that is followed by a low one into a
 * supplementary code point. Every resulting code point is encoded as one to four UTF-8 bytes.
 */
#include "framework/os/Utf16ToUtf8.h"

namespace fw
{
namespace
{
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kHighSurrogateFirst = 0xD800;
constexpr char32_t kLowSurrogateFirst = 0xDC00;
constexpr char32_t kSurrogateEnd = 0xE000;
constexpr char32_t kSupplementaryFirst = 0x10000;
constexpr int kSurrogateBits = 10;

bool isHighSurrogate(char32_t unit) { return unit >= kHighSurrogateFirst && unit < kLowSurrogateFirst; }
bool isLowSurrogate(char32_t unit) { return unit >= kLowSurrogateFirst && unit < kSurrogateEnd; }

// Chooses the byte count from the code point's size; the largest input here is U+10FFFF, from a
// surrogate pair, so four bytes always suffice.
void appendUtf8(std::string& out, char32_t code)
{
    const auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
    if (code < 0x80)
        byte(code);
    else if (code < 0x800)
    {
        byte(0xC0 | (code >> 6));
        byte(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        byte(0xE0 | (code >> 12));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
    else
    {
        byte(0xF0 | (code >> 18));
        byte(0x80 | ((code >> 12) & 0x3F));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
}
} // namespace

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    // Each unit yields at least one byte, so the input length is a lower bound on the output
    // length.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char32_t unit = text[i];
        if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1]))
        {
            const char32_t low = text[++i];
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            appendUtf8(out, kSupplementaryFirst + ((unit - kHighSurrogateFirst) << kSurrogateBits) +
                                (low - kLowSurrogateFirst));
        }
        else if (isHighSurrogate(unit) || isLowSurrogate(unit))
            appendUtf8(out, kReplacement);
        else
            appendUtf8(out, unit);
    }
    return out;
}

} // namespace fw
