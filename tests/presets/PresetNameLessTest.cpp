#include "presets/PresetNameLess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(PresetNameLess, PairsInSortedOrder)
{
    const std::pair<std::string, std::string> ordered[] = {
        {"_x", "A"},          // lowered A is above the underscore
        {"drum", "Drum Bus"}, // a proper prefix after lowering comes first
        {"ABC", "Abc"},       // equal after lowering: plain byte order
        {"Abc", "aBc"},
        {"aBc", "abc"},
        {"Kick 2", "Kick_2"},
        {"alpha", "Zed"},
        {"cafe", "café"}, // bytes above 0x7F come after ASCII
        {"café", "drum"},
        {"Snare Crack", "Snare Cut"},
        {"", "a"},
        {"zzz", "\xC3\x80"},
        {"[", "_"}, // no case folding of non-letters between 'Z' and 'a'
    };
    for (const auto& [first, second] : ordered)
    {
        EXPECT_TRUE(presetNameLess(first, second)) << first << " < " << second;
        EXPECT_FALSE(presetNameLess(second, first)) << second << " < " << first;
    }
    EXPECT_FALSE(presetNameLess("Same", "Same"));
}

TEST(PresetNameLess, FactoryNamesSortAlphabetically)
{
    std::vector<std::string> names{"Init",      "Drum Punch",  "Snare Crack", "Kick Tight",   "Vocal Air",
                                   "Drum Bus",  "Mix Glue",    "Heavy Smash", "Subtle Warm",  "Snare Cut",
                                   "Vocal Soften", "Acoustic Pick", "EDM Punch", "Perc Body"};
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return presetNameLess(a, b); });
    const std::vector<std::string> expected{"Acoustic Pick", "Drum Bus",    "Drum Punch", "EDM Punch", "Heavy Smash",
                                            "Init",          "Kick Tight",  "Mix Glue",   "Perc Body", "Snare Crack",
                                            "Snare Cut",     "Subtle Warm", "Vocal Air",  "Vocal Soften"};
    EXPECT_EQ(names, expected);
}
