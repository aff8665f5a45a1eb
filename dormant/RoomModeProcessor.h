#pragma once

#include "dormant/RoomModeCore.h"
#include "framework/dsp/Biquad.h"

#include <array>
#include <vector>

// Places a stereo signal in a modelled listening room: shelving corrections for the
// boundaries and the speaker angle derived from the room and the positions, and a
// wet path through a network tuned to the room's modes.
class RoomModeProcessor
{
public:
    static constexpr int kMaxBlockFrames = 16384;

    RoomModeProcessor();

    // Sets up the network for the rate and restores the default room (3 x 1 x 1 m);
    // the room setters must follow. A rate of 0 or less, or above
    // fw::SampleGuard::kMaxSampleRate, or one whose line memory cannot be had, is ignored.
    // Until the first prepare, process passes the audio through unchanged.
    void prepare(int sampleRate);

    void setRoomWidthCm(int cm);
    void setRoomLengthCm(int cm);
    int getRoomLengthCm() const noexcept { return mRoomLengthCm; }
    // A distance whose placement gives a shelf no finite design is refused.
    void setListenerDistanceCm(int cm);
    void setSpeakerDistanceCm(int cm);
    int getSpeakerDistanceCm() const noexcept { return mSpeakerDistanceCm; }
    int getSpeakerSideWallCm() const noexcept { return mSpeakerSideWallCm; }
    void setWetLevel(double level) noexcept { mWetLevel = level; }
    double getWetLevel() const noexcept { return mWetLevel; }

    // What the last placement computed.
    double getDistanceWetGain() const noexcept { return mDistanceWetGain; }
    double getSideShelfGainDb() const noexcept { return mSideShelfGainDb; }
    double getBoundaryShelfGainDb() const noexcept { return mBoundaryShelfGainDb; }
    const RoomModeCore& core() const noexcept { return mCore; }

    // Clears the network's stored line outputs between passages.
    void reset() noexcept;

    // Processes the left (first) and right (second) channel in place. A sample that is not
    // finite or is beyond any audio (fw::SampleGuard) enters as 0.
    void process(double* const* channels, int frames) noexcept;

private:
    // False, with nothing changed, when the placement gives a shelf no finite design.
    bool updatePlacement();
    void processChunk(double* left, double* right, int frames) noexcept;

    int mRoomWidthCm = 1;
    int mRoomLengthCm = 1;
    int mListenerDistanceCm = 0;
    int mSpeakerDistanceCm = 0;
    int mSpeakerSideWallCm = 0;
    int mSampleRate = 0;
    double mDistanceWetGain = 1.0;
    double mWetLevel = 1.0;
    double mSideShelfGainDb = 0.0;
    double mBoundaryShelfGainDb = 0.0;
    std::array<fw::Biquad, 2> mBoundaryShelf{};
    fw::Biquad mSideShelf;
    std::vector<double> mWetLeft;
    std::vector<double> mWetRight;
    RoomModeCore mCore;
};
