#pragma once

#include "dormant/DelayLine.h"
#include "dormant/PathSet.h"

#include <array>
#include <vector>

// Levels and routing the playback takes from the renderer's settings for each block.
struct PlaybackLevels
{
    double dry = 1.0;
    double wet = 1.0;
    double wetGain = 1.0;
    int receiverMode = 0; // 0: every path sounds on both outputs
};

// Plays the current path set as a band-limited multi-tap delay over a ten-second
// history of each input, mixed with the dry input, and crossfades from the previous
// set to a newly installed one. Not synchronised: its owner serialises every call.
class ReflectionPlayback
{
public:
    static constexpr double kDefaultSampleRate = 44100.0;
    static constexpr double kHistoryMs = 10000.0;
    static constexpr double kCrossfadeSeconds = 0.05;
    static constexpr int kScratchFrames = 2048; // blocks are played in pieces of at most this
    static constexpr int kLanes = 4;            // filtered paths played side by side

    ReflectionPlayback();

    // Resizes the histories and redesigns the paths' filters. A rate outside
    // 0 .. fw::SampleGuard::kMaxSampleRate (0 itself excluded), or one whose histories
    // cannot be had, is refused: false, nothing changed. The current rate changes nothing.
    bool setSampleRate(double sampleRate);
    double sampleRate() const noexcept { return mSampleRate; }

    // Makes incoming (its filters designed for designedForRate) the current set and
    // starts a crossfade from the old current set; incoming receives the discarded
    // previous set, so that it can be freed elsewhere.
    void install(PathSet& incoming, double designedForRate) noexcept;

    // inputs and outputs hold a left and a right pointer, any of which may be null. An
    // input sample that is not finite or is beyond any audio (fw::SampleGuard) acts as 0.
    void process(const double* const* inputs, double* const* outputs, int count,
                 const PlaybackLevels& levels) noexcept;

    const PathSet& current() const noexcept { return mCurrent; }
    const PathSet& previous() const noexcept { return mPrevious; }
    bool crossfading() const noexcept { return mCrossfadeActive; }
    int crossfadeLength() const noexcept { return mCrossfadeLength; }
    const DelayLine& history(int channel) const noexcept { return mHistories[channel == 0 ? 0 : 1]; }

private:
    struct Lanes
    {
        std::array<std::size_t, kLanes> path{};
        std::array<double, kLanes> gain{};
        int used = 0;
    };

    double* lane(int l) noexcept { return mLanes.data() + static_cast<std::size_t>(l) * kScratchFrames; }
    void processPiece(const double* in[2], double* out[2], int count, const PlaybackLevels& levels) noexcept;
    // Adds every path of the set, each scaled by ramp[k] (1 when ramp is null).
    void play(PathSet& set, const double* ramp, double* out[2], int count, const PlaybackLevels& levels) noexcept;
    // Filters the paths waiting in the lanes and adds them.
    void playLanes(PathSet& set, Lanes& lanes, const double* ramp, double* out[2], int count,
                   int receiverMode) noexcept;
    static void addPath(const ReflectionPath& path, double gain, const double* signal, const double* ramp,
                        double* out[2], int count, int receiverMode) noexcept;

    double mSampleRate = kDefaultSampleRate;
    std::array<DelayLine, 2> mHistories{};
    PathSet mCurrent;
    PathSet mPrevious;
    bool mCrossfadeActive = false;
    int mCrossfadePosition = 0;
    int mCrossfadeLength = 0;
    std::vector<double> mScratch;
    std::vector<double> mLanes; // kLanes rows of kScratchFrames
    std::vector<double> mRampCurrent;
    std::vector<double> mRampPrevious;
};
