/*
 * Checks the waveform document the page draws. `gainPointDb` turns one input sample and its gain
 * factor into a gain point in decibels. `interleave` builds (input, gain point) pairs, averaging
 * two channels when a second is given. `text` packs the float pairs little-endian in base64 inside
 * a compact JSON object whose keys come in byte order. The helpers decode that base64 back into
 * floats so the round trip can be compared exactly.
 */
#include "editor/WaveformDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/PageScripts.h"

namespace
{
// The pair count for the full-size document; the exact lengths checked below follow from it.
constexpr int kPoints = 10000;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Any trailing bytes that do not fill a whole float are dropped; the rest are copied as raw
// floats.
std::vector<float> decodePoints(const std::string& base64)
{
    const std::string bytes = pagescripts::decodeBase64(base64);
    std::vector<float> points(bytes.size() / sizeof(float));
    std::memcpy(points.data(), bytes.data(), points.size() * sizeof(float));
    return points;
}
} // namespace

// Gains of 10 and 0.1 clamp to +12 and -12 dB, and 1e-30 also sits at the -12 floor. Zero,
// negative, infinite and NaN gains read as 0 dB. An input whose magnitude is below 1e-7 (0 or
// ±9e-8) gives -200 whatever the gain, while 1e-7 itself passes. The input's sign does not matter.
TEST(WaveformDocument, GainPointsAreClampedDecibelsAndHiddenUnderSilentInput)
{
    struct Case
    {
        float input;
        float gain;
        float db;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 0.0f},     {0.5f, 10.0f, 12.0f}, {0.5f, 0.1f, -12.0f},   {0.5f, 2.0f, 6.0206f},
        {0.5f, 0.0f, 0.0f},     {0.5f, -3.0f, 0.0f},  {0.5f, kInf, 0.0f},     {0.5f, kNaN, 0.0f},
        {0.5f, 1e-30f, -12.0f}, {-0.5f, 0.5f, -6.0206f}, {0.0f, 2.0f, -200.0f}, {9e-8f, 2.0f, -200.0f},
        {-9e-8f, 2.0f, -200.0f}, {1e-7f, 2.0f, 6.0206f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(WaveformDocument::gainPointDb(c.input, c.gain), c.db, 1e-4) << c.input << " x " << c.gain;
}

TEST(WaveformDocument, OneChannelIsTakenAsItIsAndTwoAreAveraged)
{
    const std::vector<float> left = {0.5f, 0.0f, -1.0f};
    const std::vector<float> right = {0.0f, 0.0f, 1.0f};
    const std::vector<float> leftGain = {4.0f, 1.0f, 4.0f};
    const std::vector<float> rightGain = {0.0f, 1.0f, 0.0f};
    // Filled with 99 and one element too long, so the test shows the output is resized to exactly
    // two floats per frame.
    std::vector<float> points(7, 99.0f); // a longer vector is cut

    // Empty right-channel vectors select the one-channel path, which copies the left samples
    // unchanged.
    WaveformDocument::interleave(3, left, leftGain, {}, {}, points);
    EXPECT_EQ(points, (std::vector<float>{0.5f, WaveformDocument::gainPointDb(0.5f, 4.0f), 0.0f, -200.0f, -1.0f,
                                          WaveformDocument::gainPointDb(-1.0f, 4.0f)}));

    // The second frame's input is 0, so its gain point is -200 despite a gain of 1. In the third
    // frame, -1 and 1 average to 0, which hides the averaged gain of 2.
    WaveformDocument::interleave(3, left, leftGain, right, rightGain, points);
    // 0.5 and 0.0 give 0.25; the gains average as linear factors (4 and 0 give 2).
    ASSERT_EQ(points.size(), 6u);
    EXPECT_EQ(points[0], 0.25f);
    EXPECT_FLOAT_EQ(points[1], 20.0f * std::log10(2.0f));
    EXPECT_EQ(points[2], 0.0f);
    EXPECT_EQ(points[3], -200.0f);
    EXPECT_EQ(points[4], 0.0f);
    EXPECT_EQ(points[5], -200.0f);
}

TEST(WaveformDocument, TheDocumentHasTheExactLayoutLengthAndData)
{
    std::vector<float> points(2 * kPoints);
    for (int i = 0; i < kPoints; ++i)
    {
        points[static_cast<std::size_t>(2 * i)] = static_cast<float>(i) / kPoints;
        points[static_cast<std::size_t>(2 * i + 1)] = i % 2 == 0 ? -200.0f : 6.5f;
    }
    const std::string text = WaveformDocument::text(points);

    // 20000 floats are 80000 bytes, which base64 turns into 4 × 26667 = 106668 characters; adding
    // the 9-character head and the 63-character tail gives 106740.
    ASSERT_EQ(text.size(), 106740u);
    const std::string head = "{\"data\":\"";
    const std::string tail = "\",\"id\":\"waveform\",\"layout\":[\"in\",\"gain\"],\"n\":10000,\"sr\":2000.0}";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    const auto document = nlohmann::json::parse(text);
    const std::string data = document["data"];
    EXPECT_EQ(data.size(), 106668u);
    EXPECT_EQ(pagescripts::decodeBase64(data).size(), 80000u);
    EXPECT_EQ(decodePoints(data), points);
}

TEST(WaveformDocument, FloatsTravelLittleEndian)
{
    // Two floats make one pair, so `n` counts pairs, not floats.
    const std::vector<float> points = {1.0f, -2.0f};
    const auto document = nlohmann::json::parse(WaveformDocument::text(points));
    // 1.0f is 00 00 80 3F, -2.0f is 00 00 00 C0 in little-endian order.
    EXPECT_EQ(pagescripts::decodeBase64(document["data"]), std::string("\x00\x00\x80\x3F\x00\x00\x00\xC0", 8));
    EXPECT_EQ(document["n"], 1);
}
