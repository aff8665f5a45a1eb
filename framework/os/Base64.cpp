/*
 * Converts bytes to standard base64 text and back. Encoding sizes the output once and then writes
 * four characters for each three-byte group, filling out the last group. Decoding looks each
 * character up in a 256-entry reverse table, built at compile time from the same alphabet, and
 * shifts six bits per character into an accumulator, emitting a byte whenever eight bits are
 * ready.
 */
#include "framework/os/Base64.h"

#include <array>

namespace fw
{

namespace
{
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kFill = '=';
constexpr int kNotInAlphabet = -1;

// Every byte value maps to kNotInAlphabet except the 64 alphabet characters, which map to their
// index, so the fill character and NUL both stop decoding.
constexpr std::array<int, 256> makeDecodeTable()
{
    std::array<int, 256> table{};
    table.fill(kNotInAlphabet);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
    return table;
}
constexpr std::array<int, 256> kDecodeTable = makeDecodeTable();
} // namespace

std::string base64Encode(const void* data, std::size_t size)
{
    std::string out;
    base64Append(out, data, size);
    return out;
}

void base64Append(std::string& out, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::size_t start = out.size();
    // Grows out once to its final length so the loops can write through a raw pointer; 5 bytes
    // give (5 + 2) / 3 * 4 = 8 characters.
    out.resize(start + base64Length(size));
    char* next = out.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3)
    {
        const std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16 |
                                    static_cast<std::uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2];
        *next++ = kAlphabet[group >> 18 & 0x3F];
        *next++ = kAlphabet[group >> 12 & 0x3F];
        *next++ = kAlphabet[group >> 6 & 0x3F];
        *next++ = kAlphabet[group & 0x3F];
    }
    const std::size_t rest = size - i;
    // One leftover byte gives two characters and two fills; two leftover bytes give three
    // characters and one fill.
    if (rest > 0)
    {
        std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (rest == 2)
            group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        *next++ = kAlphabet[group >> 18 & 0x3F];
        *next++ = kAlphabet[group >> 12 & 0x3F];
        *next++ = rest == 2 ? kAlphabet[group >> 6 & 0x3F] : kFill;
        *next++ = kFill;
    }
}

std::size_t base64DecodeInto(std::string_view text, std::uint8_t* out, std::size_t capacity) noexcept
{
    std::size_t written = 0;
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (const char c : text)
    {
        const int sextet = kDecodeTable[static_cast<unsigned char>(c)];
        if (sextet == kNotInAlphabet || written == capacity)
            break;
        // Only the low 24 bits are kept; at most 13 unread bits are ever pending, so no needed bit
        // is lost.
        bits = (bits << 6 | static_cast<std::uint32_t>(sextet)) & 0xFFFFFF;
        bitCount += 6;
        if (bitCount >= 8)
        {
            bitCount -= 8;
            out[written++] = static_cast<std::uint8_t>(bits >> bitCount);
        }
    }
    return written;
}

std::vector<std::uint8_t> decodePageData(std::string_view text)
{
    // Sized from the whole text, fill included: "AAAAAQ==" gets 6 bytes but decodes only 4,
    // leaving two trailing zeros.
    std::vector<std::uint8_t> out(3 * text.size() / 4, 0);
    base64DecodeInto(text, out.data(), out.size());
    return out;
}

} // namespace fw
