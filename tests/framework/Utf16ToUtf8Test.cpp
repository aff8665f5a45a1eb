#include "framework/os/Utf16ToUtf8.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(Utf16ToUtf8, ConvertsEveryLengthOfSequence)
{
    struct Case
    {
        std::u16string in;
        std::string out;
    };
    const Case cases[] = {
        {u"", ""},
        {u"Init", "Init"},
        {u"\u00e9", "\xC3\xA9"},               // two bytes
        {u"\u07ff\u0800", "\xDF\xBF\xE0\xA0\x80"}, // the two- and three-byte boundary
        {u"\u20ac", "\xE2\x82\xAC"},           // three bytes
        {u"\uffff", "\xEF\xBF\xBF"},
        {u"\U0001F941", "\xF0\x9F\xA5\x81"},   // a surrogate pair: four bytes
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {std::u16string(1, u'\0') + u"a", std::string(1, '\0') + "a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fw::utf16ToUtf8(c.in), c.out);
}

TEST(Utf16ToUtf8, ALoneSurrogateBecomesTheReplacementCharacter)
{
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(fw::utf16ToUtf8(std::u16string{0xD83E}), replacement);             // high at the end
    EXPECT_EQ(fw::utf16ToUtf8(std::u16string{0xDD41, u'a'}), replacement + "a"); // low alone
    EXPECT_EQ(fw::utf16ToUtf8(std::u16string{0xD83E, u'a'}), replacement + "a"); // high, no low after it
    EXPECT_EQ(fw::utf16ToUtf8(std::u16string{0xD83E, 0xD83E, 0xDD41}), replacement + "\xF0\x9F\xA5\x81");
}
} // namespace
