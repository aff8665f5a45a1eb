#include "editor/MetersDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

TEST(MetersDocument, LevelsAreSinglePrecisionDecibelsWithASilentFloor)
{
    struct Case
    {
        float level;
        double db;
    };
    const Case cases[] = {
        {1.0f, 0.0},   {0.5f, -6.0206}, {2.0f, 6.0206},  {1.1e-6f, -119.172},
        {1e-6f, -60.0}, {0.0f, -60.0},   {-0.5f, -60.0},
        // Broken output reads as the largest float level, 20 log10(3.4028235e38), far over.
        {std::numeric_limits<float>::infinity(), 770.6368},
        {std::numeric_limits<float>::quiet_NaN(), 770.6368},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(MetersDocument::levelDb(c.level), c.db, 1e-3) << c.level;
    // Computed in single precision, then widened.
    EXPECT_EQ(MetersDocument::levelDb(0.5f), static_cast<double>(20.0f * std::log10(0.5f)));
}

TEST(MetersDocument, TheDocumentIsCompactWithKeysInByteOrder)
{
    EXPECT_EQ(MetersDocument::text({1.0f, 0.0f, 0.0f, 1.0f, -1.5f}),
              "{\"boost\":-1.5,\"id\":\"meters\",\"inL\":0.0,\"inR\":-60.0,\"lufs\":-70.0,\"lufsActive\":false,"
              "\"outL\":-60.0,\"outR\":0.0}");
    const auto document = nlohmann::json::parse(MetersDocument::text({0.5f, 0.25f, 0.0f, 0.0f, 0.1f}));
    EXPECT_EQ(document["boost"].get<double>(), static_cast<double>(0.1f));
    EXPECT_NEAR(document["inR"].get<double>(), -12.0412, 1e-4);
    // A broken output channel is a number the page draws at the top, not a null it skips.
    const auto broken = nlohmann::json::parse(MetersDocument::text({0.5f, 0.5f, INFINITY, NAN, 0.0f}));
    EXPECT_TRUE(broken["outL"].is_number() && broken["outL"].get<double>() > 0.0);
    EXPECT_TRUE(broken["outR"].is_number() && broken["outR"].get<double>() > 0.0);
}
