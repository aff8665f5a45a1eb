#include "dormant/RoomModeProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kDefaultHeightM = 3.0;
constexpr double kDefaultWidthM = 1.0;
constexpr double kDefaultLengthM = 1.0;
constexpr double kDefaultDecay = 0.612;
constexpr double kDefaultFeedback = 1.0;
constexpr double kDefaultDamping = 0.7;
constexpr double kDefaultLowCut = 0.5;

constexpr double kSideShelfHz = 400.0;
constexpr double kBoundaryShelfHz = 40.0;
constexpr double kShelfSlope = 0.7;
constexpr double kSpeakerAngleRad = 0.5235987755982988; // 30 degrees
constexpr double kSpeakerDistanceShare = 0.33;           // of the room length
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kFullAngleDeg = 60.0;
} // namespace

RoomModeProcessor::RoomModeProcessor() : mWetLeft(kMaxBlockFrames), mWetRight(kMaxBlockFrames) {}

void RoomModeProcessor::prepare(int sampleRate)
{
    if (sampleRate <= 0)
        return;
    mSampleRate = sampleRate;
    mCore.setSampleRate(sampleRate);
    mCore.setLinesPerRow(1);
    mCore.setRoomHeightM(kDefaultHeightM);
    mCore.setRoomWidthM(kDefaultWidthM);
    mCore.setRoomLengthM(kDefaultLengthM);
    mCore.setDecay(kDefaultDecay);
    mCore.setFeedback(kDefaultFeedback);
    mCore.setDamping(kDefaultDamping);
    mCore.setLowCut(kDefaultLowCut);
}

void RoomModeProcessor::setRoomWidthCm(int cm)
{
    mRoomWidthCm = cm;
    mCore.setRoomWidthM(cm / 100.0);
}

void RoomModeProcessor::setRoomLengthCm(int cm)
{
    mRoomLengthCm = cm;
    mCore.setRoomLengthM(cm / 100.0);
}

void RoomModeProcessor::setListenerDistanceCm(int cm)
{
    mListenerDistanceCm = cm;
    updatePlacement();
}

void RoomModeProcessor::setSpeakerDistanceCm(int cm)
{
    mSpeakerDistanceCm = cm;
    updatePlacement();
}

void RoomModeProcessor::updatePlacement()
{
    const double w = mRoomWidthCm;
    const double l = mRoomLengthCm;
    const double p = mListenerDistanceCm;
    const double s = mSpeakerDistanceCm;
    if (w == 0.0 || l == 0.0 || p == 0.0 || s == 0.0 || mSampleRate == 0)
        return;

    // Each speaker sits 30 degrees off the axis at a third of the room's length.
    const double sideways = kSpeakerDistanceShare * l * std::tan(kSpeakerAngleRad);
    mSpeakerSideWallCm = static_cast<int>(w * 0.5 - sideways);
    const double angleDeg = std::atan(sideways / (p - s)) * kDegreesPerRadian;
    const double a = std::min(angleDeg, kFullAngleDeg) / kFullAngleDeg;

    mSideShelfGainDb = (a - 0.5) * 9.0 - 9.0;
    mDistanceWetGain = std::min(1.0, (p - s) / (l / 2.0)) * 0.9 + 0.1;
    // Up to 3 dB for speakers near the front wall, 4 dB for a narrow angle and 3 dB
    // for a listener near the front wall.
    mBoundaryShelfGainDb = (3.0 - 3.0 * std::min(0.4 * l, s) / (0.4 * l)) + (4.0 - 4.0 * a)
                           + (3.0 - 3.0 * std::min(l / 2.0, p) / (l / 2.0));

    const double rate = mSampleRate;
    mSideShelf.setLowShelf(kSideShelfHz / rate, mSideShelfGainDb, kShelfSlope);
    for (auto& shelf : mBoundaryShelf)
        shelf.setLowShelf(kBoundaryShelfHz / rate, mBoundaryShelfGainDb, kShelfSlope);
}

void RoomModeProcessor::reset() noexcept
{
    mCore.clearOutputs();
}

void RoomModeProcessor::process(double* const* channels, int frames) noexcept
{
    if (mSampleRate == 0)
        return;
    for (int done = 0; done < frames; done += kMaxBlockFrames)
        processChunk(channels[0] + done, channels[1] + done, std::min(kMaxBlockFrames, frames - done));
}

void RoomModeProcessor::processChunk(double* left, double* right, int frames) noexcept
{
    auto& [boundaryLeft, boundaryRight] = mBoundaryShelf;
    for (int i = 0; i < frames; ++i)
    {
        const double l = boundaryLeft.process(left[i]);
        const double r = boundaryRight.process(right[i]);
        const double mid = (l + r) * 0.5;
        const double side = mSideShelf.process((l - r) * 0.5);
        left[i] = mWetLeft[static_cast<std::size_t>(i)] = mid + side;
        right[i] = mWetRight[static_cast<std::size_t>(i)] = mid - side;
    }
    mCore.processBlock(mWetLeft.data(), mWetRight.data(), frames);
    for (int i = 0; i < frames; ++i)
    {
        const auto at = static_cast<std::size_t>(i);
        left[i] += mWetLeft[at] * mDistanceWetGain * mWetLevel;
        right[i] += mWetRight[at] * mDistanceWetGain * mWetLevel;
    }
}
