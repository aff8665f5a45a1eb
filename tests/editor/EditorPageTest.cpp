#include "editor/page/EditorPage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace
{

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Decodes the way the loader's decoder does: into a buffer of fixed size, stopping at the first
// character outside the alphabet ("=" and NUL included) or when the buffer is full.
std::size_t decodeInto(const char* text, std::vector<unsigned char>& buffer)
{
    std::size_t written = 0;
    unsigned bits = 0;
    int bitCount = 0;
    for (const char* p = text; written < buffer.size(); ++p)
    {
        const int value = base64Value(*p);
        if (value < 0)
            break;
        bits = (bits << 6) | static_cast<unsigned>(value);
        bitCount += 6;
        if (bitCount >= 8)
        {
            bitCount -= 8;
            buffer[written++] = static_cast<unsigned char>((bits >> bitCount) & 0xFFu);
        }
    }
    return written;
}

std::string readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EditorPage, ConstantIsOneLineOfPaddedStandardBase64)
{
    const std::string_view text(editorPage);
    ASSERT_GT(editorPageSize, 0u);
    EXPECT_EQ(text.size(), 4 * ((editorPageSize + 2) / 3));
    const std::size_t body = text.find_last_not_of('=') + 1;
    EXPECT_LE(text.size() - body, 2u);
    for (std::size_t i = 0; i < body; ++i)
    {
        ASSERT_GE(base64Value(text[i]), 0) << "character " << i << " is outside the alphabet";
    }
}

TEST(EditorPage, DecodesByteForByteToTheBuiltPageWithAZeroAfterIt)
{
    const std::string built = readFile(TOLVES_EDITOR_PAGE_HTML);
    ASSERT_EQ(built.size(), editorPageSize);

    std::vector<unsigned char> buffer(editorPageBufferSize(editorPageSize), 0);
    ASSERT_EQ(decodeInto(editorPage, buffer), editorPageSize);
    EXPECT_EQ(0, std::memcmp(buffer.data(), built.data(), built.size()));
    EXPECT_EQ(buffer[editorPageSize], 0);
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(buffer.data())).find("<!DOCTYPE html>"), 0u);
}

TEST(EditorPage, DecodeBufferLeavesAZeroAfterEveryDocumentLength)
{
    struct Case
    {
        const char* encoded;
        std::string_view decoded;
    };
    // Lengths with each remainder modulo three; the multiple of three is the one that needs the
    // extra byte.
    const Case cases[] = {
        {"YWJj", "abc"},
        {"YWJjZA==", "abcd"},
        {"YWJjZGU=", "abcde"},
        {"YWJjZGVm", "abcdef"},
    };
    for (const Case& c : cases)
    {
        std::vector<unsigned char> buffer(editorPageBufferSize(c.decoded.size()), 0);
        ASSERT_EQ(decodeInto(c.encoded, buffer), c.decoded.size()) << c.encoded;
        EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(buffer.data())), c.decoded) << c.encoded;
        EXPECT_LE(buffer.size(), c.decoded.size() + 2) << c.encoded;
    }
    // The document's own length keeps the three quarters of its encoded length.
    EXPECT_EQ(editorPageBufferSize(2'202'634), 2'202'636u);
}

} // namespace
