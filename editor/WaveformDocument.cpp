/*
 * Builds the oscilloscope document. interleave averages the channels and pairs each input with its
 * gain in dB; gainPointDb hides the gain of near-silent points and keeps the rest within ±12 dB.
 * write dumps the JSON with an empty "data" string and splices the floats' base64 between its
 * quotes, and text is write into a fresh string.
 */
#include "editor/WaveformDocument.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <nlohmann/json.hpp>

#include "framework/os/Base64.h"

namespace
{
constexpr float kHalf = 0.5f;
constexpr float kDecibelsPerDecade = 20.0f;
constexpr int kValuesPerPoint = 2;

constexpr std::string_view kDataKey = "\"data\":\"";

// Appends the floats' bytes in base64, in little-endian order whatever the machine's order.
void appendLittleEndianBase64(std::string& out, std::span<const float> values)
{
    // On little-endian machines the floats' memory is already in wire order, so it is encoded
    // without a copy.
    if constexpr (std::endian::native == std::endian::little)
    {
        fw::base64Append(out, values.data(), values.size_bytes());
    }
    else
    {
        std::string bytes(values.size_bytes(), '\0');
        std::memcpy(bytes.data(), values.data(), bytes.size());
        // Reverses each 4-byte float in the copy, leaving the caller's floats untouched.
        for (std::size_t i = 0; i < bytes.size(); i += sizeof(float))
            std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                         bytes.begin() + static_cast<std::ptrdiff_t>(i + sizeof(float)));
        fw::base64Append(out, bytes.data(), bytes.size());
    }
}
} // namespace

float WaveformDocument::gainPointDb(float input, float gain) noexcept
{
    if (std::abs(input) < kInputFloor)
        return kSilentGainDb;
    // A zero, negative, NaN or infinite gain is shown as 0 dB. For example, a gain of 2 gives
    // about 6.02 dB, and a gain of 10 gives 20 dB, clamped to 12.
    const float g = gain > 0.0f && std::isfinite(gain) ? gain : 1.0f;
    return std::clamp(kDecibelsPerDecade * std::log10(std::max(g, kGainFloor)), kMinGainDb, kMaxGainDb);
}

void WaveformDocument::interleave(int count, std::span<const float> input0, std::span<const float> gain0,
                                  std::span<const float> input1, std::span<const float> gain1,
                                  std::vector<float>& points)
{
    const auto n = static_cast<std::size_t>(std::max(count, 0));
    points.resize(n * kValuesPerPoint);
    // Mono whenever either second-channel span is empty.
    const bool stereo = !input1.empty() && !gain1.empty();
    for (std::size_t i = 0; i < n; ++i)
    {
        const float in = stereo ? (input0[i] + input1[i]) * kHalf : input0[i];
        const float g = stereo ? (gain0[i] + gain1[i]) * kHalf : gain0[i];
        points[kValuesPerPoint * i] = in;
        // The silence test uses the averaged input: inputs 0.5 and -0.5 average to 0 and give
        // kSilentGainDb.
        points[kValuesPerPoint * i + 1] = gainPointDb(in, g);
    }
}

std::string WaveformDocument::text(std::span<const float> points)
{
    std::string text;
    write(points, text);
    return text;
}

void WaveformDocument::write(std::span<const float> points, std::string& text)
{
    // The JSON library lays the document out with "data" empty; the base64 text, which
    // needs no escaping, then goes between its quotes. Escaping it through the library
    // would cost more than the rest of an idle tick.
    const nlohmann::json document = {
        {"data", ""},
        {"id", "waveform"},
        {"layout", {"in", "gain"}},
        {"n", static_cast<int>(points.size() / kValuesPerPoint)},
        {"sr", kPointRate},
    };
    // Keys come out sorted, so "data" is the first member. Strict makes dump throw on invalid
    // UTF-8 instead of replacing it.
    const std::string layout = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    // Points just past the opening quote of the empty data string, where the base64 goes.
    const std::size_t dataAt = layout.find(kDataKey) + kDataKey.size();

    text.clear();
    // Reserving the final size up front means at most one allocation, and none when the text's
    // capacity already suffices.
    text.reserve(layout.size() + fw::base64Length(points.size_bytes()));
    text.append(layout, 0, dataAt);
    appendLittleEndianBase64(text, points);
    text.append(layout, dataAt);
}
