#include "editor/MetersDocument.h"

#include <gtest/gtest.h>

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
}
