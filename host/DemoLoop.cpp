/*
 * Synthesises a two-bar stereo drum loop in memory and normalises it. render lays out a grid of
 * sixteenth-note steps. On each step it adds kick, snare or hi-hat voices into one zeroed buffer;
 * voices sum where they overlap and are cut off at the buffer's end. Snare and hats draw from one
 * Noise generator, so the order of the calls fixes every sample. Last, the whole buffer is scaled
 * so that its largest absolute sample equals kPeakLevel.
 */
#include "host/DemoLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace
{
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kStepsPerBar = 16;
constexpr double kPeakLevel = 0.708; // about -3 dBFS

// Small deterministic noise source, so every render of the demo is identical.
class Noise
{
public:
    double next()
    {
        // A 64-bit linear congruential step; the multiplication and addition wrap modulo 2^64, as
        // unsigned arithmetic does.
        mState = mState * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits times 2^-53 give a value in [0, 1) at a double's full precision;
        // doubling and subtracting one maps it to [-1, 1).
        return static_cast<double>(mState >> 11) * 0x1.0p-53 * 2.0 - 1.0;
    }

private:
    std::uint64_t mState = 0x2545F4914F6CDD1DULL;
};

struct Pan
{
    double left, right;
};

// Truncates: 0.125 s at 44100 Hz is 5512.5 frames and gives 5512.
std::size_t framesOf(double seconds) { return static_cast<std::size_t>(seconds * DemoLoop::kSampleRate); }

void addKick(AudioBuffer& out, std::size_t start)
{
    // The phase is accumulated sample by sample rather than computed as frequency times time, so
    // the falling pitch sweeps without jumps in the waveform.
    double phase = 0.0;
    const std::size_t n = framesOf(0.35);
    // Stops at the buffer's end, so a voice started near the end is cut short instead of writing
    // past it.
    for (std::size_t i = 0; i < n && start + i < out.frames(); ++i)
    {
        const double t = static_cast<double>(i) / DemoLoop::kSampleRate;
        // Starts at 155 Hz and falls toward 45 Hz.
        const double freq = 45.0 + 110.0 * std::exp(-t * 35.0); // the pitch drop gives the punch
        phase += kTwoPi * freq / DemoLoop::kSampleRate;
        const double click = 0.3 * std::exp(-t * 900.0);
        const double v = 0.8 * std::sin(phase) * std::exp(-t * 9.0) + click;
        out.channels[0][start + i] += v;
        out.channels[1][start + i] += v;
    }
}

void addSnare(AudioBuffer& out, std::size_t start, Noise& noise)
{
    double lowPassed = 0.0;
    const std::size_t n = framesOf(0.25);
    for (std::size_t i = 0; i < n && start + i < out.frames(); ++i)
    {
        const double t = static_cast<double>(i) / DemoLoop::kSampleRate;
        // A one-pole low-pass: each sample moves 45% of the way toward the new noise value, which
        // takes the harshest highs off the rattle.
        lowPassed += 0.45 * (noise.next() - lowPassed);
        const double body = 0.35 * std::sin(kTwoPi * 190.0 * t) * std::exp(-t * 30.0);
        const double rattle = 0.45 * lowPassed * std::exp(-t * 18.0);
        out.channels[0][start + i] += body + rattle;
        // The right channel gets 90% of the rattle, so the snare's noise leans slightly left.
        out.channels[1][start + i] += body + 0.9 * rattle;
    }
}

void addHat(AudioBuffer& out, std::size_t start, Noise& noise, double level, Pan pan)
{
    double previous = 0.0;
    const std::size_t n = framesOf(0.06);
    for (std::size_t i = 0; i < n && start + i < out.frames(); ++i)
    {
        const double t = static_cast<double>(i) / DemoLoop::kSampleRate;
        const double white = noise.next();
        const double bright = white - previous; // first difference: thin and bright
        previous = white;
        const double v = level * bright * std::exp(-t * 70.0);
        out.channels[0][start + i] += v * pan.left;
        out.channels[1][start + i] += v * pan.right;
    }
}
} // namespace

AudioBuffer DemoLoop::render()
{
    // A step is a sixteenth note: at 120 BPM, 60 / 120 / 4 = 0.125 s, or 5512 frames. Two bars of
    // 16 steps make 32 steps and 176384 frames.
    const std::size_t stepFrames = framesOf(60.0 / kTempo / 4.0);
    const std::size_t totalSteps = static_cast<std::size_t>(kBars) * kStepsPerBar;

    AudioBuffer out;
    out.sampleRate = kSampleRate;
    out.format = AudioFile::floatWavFormat();
    out.channels.assign(2, std::vector<double>(totalSteps * stepFrames, 0.0));

    Noise noise;
    for (std::size_t step = 0; step < totalSteps; ++step)
    {
        const std::size_t at = step * stepFrames;
        const std::size_t inBar = step % kStepsPerBar;
        // Kicks fall on steps 0, 8 and 10 of each bar and snares on 4 and 12. Hats play on every
        // even step, louder (0.35) on 2, 6, 10 and 14, at 0.7 left and 1.0 right.
        if (inBar == 0 || inBar == 8 || inBar == 10)
            addKick(out, at);
        if (inBar == 4 || inBar == 12)
            addSnare(out, at, noise);
        if (inBar % 2 == 0)
            addHat(out, at, noise, inBar % 4 == 2 ? 0.35 : 0.2, {0.7, 1.0});
    }

    double peak = 0.0;
    for (const auto& channel : out.channels)
        for (const double v : channel)
            peak = std::max(peak, std::abs(v));
    // A silent buffer keeps scale 1 instead of dividing by zero; otherwise a peak of 1.416, say,
    // is scaled by 0.5.
    const double scale = peak > 0.0 ? kPeakLevel / peak : 1.0;
    for (auto& channel : out.channels)
        for (double& v : channel)
            v *= scale;
    return out;
}
