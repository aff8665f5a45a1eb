/*
 * Checks the exact script texts the framework builds for the page: parameter and control values
 * with six fixed decimals, MIDI bytes, and arbitrary or control messages whose payload is base64
 * preceded by a length. expectedScripts pairs each builder's output with its required text. The
 * same table is replayed under comma-decimal C++ and C locales to show the output depends on
 * neither. A separate test checks that an over-long script is cut to kMaxLength.
 */
#include "framework/editor/PageScript.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>
#include <string>
#include <vector>

#include "framework/plugin/Param.h"

namespace
{
std::string spvfd(int idx, double v) { return fw::pagescript::paramValue(idx, v); }
std::string samfd(int tag, std::string_view data) { return fw::pagescript::arbitraryMsg(tag, data.data(), data.size()); }

// The script texts the page must receive, byte for byte.
std::vector<std::pair<std::string, std::string>> expectedScripts()
{
    // The number before the quoted payload is the base64 length plus one: "abc" gives four
    // characters and 5, and "" gives 1. Values round to six decimals, so 0.0000004 prints as zero
    // and 0.0000015 as 0.000002.
    return {
        {spvfd(3, 1.0), "SPVFD(3, 1.000000)"},
        {spvfd(0, 0.25), "SPVFD(0, 0.250000)"},
        {spvfd(50, 0.0), "SPVFD(50, 0.000000)"},
        {spvfd(2, 0.3335), "SPVFD(2, 0.333500)"},
        {spvfd(7, 0.0000004), "SPVFD(7, 0.000000)"},
        {spvfd(7, 0.0000015), "SPVFD(7, 0.000002)"},
        {spvfd(1, 2.0 / 3.0), "SPVFD(1, 0.666667)"},
        {spvfd(-1, -0.5), "SPVFD(-1, -0.500000)"},
        {spvfd(4, 1234.5), "SPVFD(4, 1234.500000)"},
        {fw::pagescript::controlValue(5, 0.5), "SCVFD(5, 0.500000)"},
        {samfd(14, "1"), "SAMFD(14, 5, \"MQ==\")"},
        {samfd(-1, ""), "SAMFD(-1, 1, \"\")"},
        {samfd(2, "abc"), "SAMFD(2, 5, \"YWJj\")"},
        {samfd(11, "abcd"), "SAMFD(11, 9, \"YWJjZA==\")"},
        {fw::pagescript::controlMsg(3, 7, "ab", 2), "SCMFD(3, 7, 5, \"YWI=\")"},
        {fw::pagescript::midiMsg(144, 60, 127), "SMMFD(144, 60, 127)"},
    };
}

// A C++ locale that writes numbers with a decimal comma, for std::locale::global.
struct CommaNumpunct : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
};

// Puts the C and C++ locales back whatever a test did to them.
class LocaleTest : public ::testing::Test
{
protected:
    // Both locales are restored after every test, even a skipped or failed one, so later tests
    // format numbers normally.
    void TearDown() override
    {
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
    }
};
} // namespace

TEST(PageScript, TextsAreByteExact)
{
    for (const auto& [actual, expected] : expectedScripts())
        EXPECT_EQ(actual, expected);
}

TEST(PageScript, ParamValueMatchesCFormattingInTheCLocale)
{
    // The values sit on or near the rounding boundaries of the sixth decimal. The reference text
    // is produced by snprintf with %f in the C locale these tests run in.
    for (const double v : {0.1, 0.123456449, 0.1234565, 0.9999995, 0.99999949, 1e-7, 0.5 + 1e-9, 1.0 / 7.0, 1e9 / 3.0})
    {
        char expected[64];
        std::snprintf(expected, sizeof expected, "SPVFD(%i, %f)", 9, v);
        EXPECT_EQ(spvfd(9, v), expected) << v;
    }
}

TEST(PageScript, LongTextIsCutAtTheLimit)
{
    const std::string data(800'000, 'x'); // 1,066,668 base64 characters
    const std::string script = samfd(-1, data);
    // The cut applies to the whole script, while the header still states the full length, 1066669
    // (the base64 length plus one).
    EXPECT_EQ(script.size(), fw::pagescript::kMaxLength);
    EXPECT_EQ(script.substr(0, 20), "SAMFD(-1, 1066669, \"");
}

TEST_F(LocaleTest, DecimalCommaInTheGlobalCppLocaleChangesNothing)
{
    std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
    for (const auto& [actual, expected] : expectedScripts())
        EXPECT_EQ(actual, expected);
    fw::Param q;
    q.initDouble("Q", 1.0, 0.5, 4.0, 0.01);
    // displayText also ignores the locale: step 0.01 gives two decimals with a point.
    EXPECT_EQ(q.displayText(2.5), "2.50");
}

TEST_F(LocaleTest, DecimalCommaInTheCLocaleChangesNothing)
{
    const char* found = nullptr;
    // Installed locale names vary by system, so several are tried. The first one that both exists
    // and uses a comma is kept.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"})
        if (std::setlocale(LC_ALL, name) && *std::localeconv()->decimal_point == ',')
        {
            found = name;
            break;
        }
    if (!found)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    for (const auto& [actual, expected] : expectedScripts())
        EXPECT_EQ(actual, expected) << found;
    fw::Param q;
    q.initDouble("Q", 1.0, 0.5, 4.0, 0.01);
    EXPECT_EQ(q.displayText(2.5), "2.50");
}
