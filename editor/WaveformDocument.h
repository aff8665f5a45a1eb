#pragma once

#include <span>
#include <string>
#include <vector>

// The oscilloscope's "waveform" document: the input and the applied gain of the last
// points, oldest first, as interleaved little-endian 32-bit floats in base64.
class WaveformDocument
{
public:
    static constexpr double kPointRate = 2000.0; // points per second
    static constexpr float kInputFloor = 1e-7f;  // a quieter input point hides its gain
    static constexpr float kSilentGainDb = -200.0f;
    static constexpr float kGainFloor = 1e-9f; // smallest gain taken into the logarithm
    static constexpr float kMinGainDb = -12.0f;
    static constexpr float kMaxGainDb = 12.0f;

    // Makes points exactly 2 x count floats: for point i, the input at 2i and the gain in
    // dB at 2i + 1. With a second channel (input1 and gain1 not empty) both channels'
    // inputs and linear gains are averaged. Every span holds at least count floats.
    static void interleave(int count, std::span<const float> input0, std::span<const float> gain0,
                           std::span<const float> input1, std::span<const float> gain1, std::vector<float>& points);

    // The gain shown for one point: kSilentGainDb when the input is below kInputFloor;
    // else the gain in dB (0 dB for a gain that is not positive and finite), clamped to
    // kMinGainDb .. kMaxGainDb.
    static float gainPointDb(float input, float gain) noexcept;

    // The compact document {"data", "id": "waveform", "layout": ["in", "gain"], "n", "sr"}
    // for interleaved points, written over text. The text keeps its capacity, so that a
    // caller building one every tick need not allocate it anew.
    static void write(std::span<const float> points, std::string& text);
    static std::string text(std::span<const float> points);
};
