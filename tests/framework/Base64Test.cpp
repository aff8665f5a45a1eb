/*
 * Checks fw::base64Encode against fixed encodings and fw::decodePageData on padded, short and
 * malformed text, then a round trip from encode to decode.
 */
#include "framework/os/Base64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }
} // namespace

TEST(Base64, EncodesTheStandardAlphabetWithFill)
{
    // Inputs one, two and three bytes past a multiple of three give two, one and no fill
    // characters, and the two byte pairs need the '/' and '+' characters of the standard alphabet.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"}, {"\xFF\xFE", "//4="}, {"\xFB\xEF", "++8="},
        {"1", "MQ=="},    {"READY", "UkVBRFk="},
    };
    for (const auto& [plain, encoded] : cases)
        EXPECT_EQ(fw::base64Encode(plain), encoded) << plain;
}

TEST(Base64, PageDataKeepsTheFillAsZeroBytes)
{
    struct Case
    {
        std::string text;
        std::vector<std::uint8_t> decoded;
    };
    // The decoded length is three quarters of the text length rounded down, so fill characters and
    // everything after a foreign character come back as zero bytes.
    const Case cases[] = {
        {"UkVBRFk=", bytes(std::string("READY\0", 6))},
        {"MQ==", bytes(std::string("1\0\0", 3))},
        {fw::base64Encode("{\"dark\": 12}"), bytes("{\"dark\": 12}")}, // 16 characters, no fill
        {"", {}},
        {"Q", {}},              // (3 x 1) / 4 = 0 bytes
        {"UkV!RFk=", bytes(std::string("RE\0\0\0\0", 6))}, // stops at the first foreign character
        {"=QQQ", bytes(std::string("\0\0\0", 3))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw::decodePageData(c.text), c.decoded) << c.text;
}

TEST(Base64, PageDataRoundTripsAllByteValues)
{
    std::string all;
    // 255 bytes encode to 340 characters, and 340 × 3 / 4 gives back exactly 255.
    for (int i = 0; i < 255; ++i) // 255 bytes: a multiple of three, so no fill
        all += static_cast<char>(i);
    EXPECT_EQ(fw::decodePageData(fw::base64Encode(all)), bytes(all));
}
