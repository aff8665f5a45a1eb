// What the page commands make of their data: the command text, the resize and the
// theme requests.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "editor/PageCommandText.h"
#include "editor/ResizeRequest.h"
#include "editor/ThemeRequest.h"

// The text ends at the first zero byte or after `size` bytes, whichever comes first; for example
// "Drum Bus1" with size 4 gives "Drum". A size of zero or less, or a null pointer, gives an empty
// string.
TEST(PageCommandText, EndsAtTheFirstZeroByteOrTheSize)
{
    struct Case
    {
        std::string bytes;
        int size;
        std::string text;
    };
    const Case cases[] = {
        {std::string("READY\0", 6), 6, "READY"},
        {std::string("1\0\0", 3), 3, "1"},
        {"Drum Bus1", 9, "Drum Bus1"},
        {"Drum Bus1", 4, "Drum"},
        {std::string("a\0b", 3), 3, "a"},
        {std::string("\0\0", 2), 2, ""},
        {"x", 0, ""},
        {"x", -1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pageCommandText(c.size, c.bytes.data()), c.text) << c.bytes;
    EXPECT_EQ(pageCommandText(4, nullptr), "");
}

// Both keys are required and may come in any order. Numbers are cut toward zero (384.99999 gives
// 384, -12.7 gives -12), and booleans count as 1 and 0. Strings, null, values outside int range
// (1e12, -3000000000, 1e999), non-objects and trailing text all give no request.
TEST(ResizeRequest, TakesTwoNumbersTruncatedTowardZero)
{
    struct Case
    {
        std::string text;
        std::optional<std::pair<int, int>> size;
    };
    const Case cases[] = {
        {R"({"x":800,"y":600})", std::pair{800, 600}},
        {R"({"x":512,"y":384.99999})", std::pair{512, 384}},
        {R"({"y":600,"x":-12.7})", std::pair{-12, 600}},
        {R"({"x":true,"y":false})", std::pair{1, 0}},
        {R"({"x":800})", std::nullopt},
        {R"({"x":"800","y":600})", std::nullopt},
        {R"({"x":null,"y":600})", std::nullopt},
        {R"({"x":1e12,"y":600})", std::nullopt},
        {R"({"x":800,"y":-3000000000})", std::nullopt},
        {R"({"x":1e999,"y":600})", std::nullopt},
        {R"([800,600])", std::nullopt},
        {R"({"x":800,"y":600} trailing)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
    {
        const auto request = ResizeRequest::parse(c.text);
        // Presence must match before the value is read, so a missing request never reaches the
        // dereference below.
        ASSERT_EQ(request.has_value(), c.size.has_value()) << c.text;
        if (request)
        {
            EXPECT_EQ(std::pair(request->width, request->height), *c.size) << c.text;
        }
    }
}

// A string is read like C's integer parsing: leading blanks, a sign, then digits up to the first
// other character, so " \t+7 apples" gives 7. Any value that is not an int-sized integer gives 0
// but still yields a request. This includes 2.0, booleans, null, containers and strings beyond the
// int range; "-2147483648" is still in range. Only a missing key or text that is not a JSON object
// gives none.
TEST(ThemeRequest, ReadsStringsAsCDoesAndIntegersAsTheyAre)
{
    struct Case
    {
        std::string text;
        std::optional<int> dark;
    };
    const Case cases[] = {
        {R"({"dark":"2"})", 2},
        {R"({"dark":1})", 1},
        {R"({"dark":5})", 5}, // stored as sent
        {R"({"dark":-1})", -1},
        {R"({"dark":" \t+7 apples"})", 7},
        {R"({"dark":"-3"})", -3},
        {R"({"dark":"abc"})", 0},
        {R"({"dark":""})", 0},
        {R"({"dark":1.5})", 0},
        {R"({"dark":2.0})", 0},
        {R"({"dark":true})", 0},
        {R"({"dark":null})", 0},
        {R"({"dark":[1]})", 0},
        {R"({"dark":{"a":1}})", 0},
        {R"({"dark":99999999999})", 0},
        {R"({"dark":18446744073709551615})", 0},
        {R"({"dark":"99999999999"})", 0},
        {R"({"dark":"-2147483648"})", -2147483648},
        {R"({"dark":"2147483648"})", 0},
        {R"({"other":1})", std::nullopt},
        {R"("dark")", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& c : cases)
    {
        const auto request = ThemeRequest::parse(c.text);
        ASSERT_EQ(request.has_value(), c.dark.has_value()) << c.text;
        if (request)
        {
            EXPECT_EQ(request->dark, *c.dark) << c.text;
        }
    }
}
