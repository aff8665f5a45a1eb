#include "dormant/RoomModeProcessor.h"

#include <algorithm>
#include <cmath>

#include "framework/dsp/SampleGuard.h"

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
    if (!fw::SampleGuard::acceptsRate(sampleRate) || !mCore.setSampleRate(sampleRate))
        return;
    mSampleRate = sampleRate;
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
    const int previous = mListenerDistanceCm;
    mListenerDistanceCm = cm;
    if (!updatePlacement())
        mListenerDistanceCm = previous;
}

void RoomModeProcessor::setSpeakerDistanceCm(int cm)
{
    const int previous = mSpeakerDistanceCm;
    mSpeakerDistanceCm = cm;
    if (!updatePlacement())
        mSpeakerDistanceCm = previous;
}

namespace
{
bool finiteDesign(const fw::Biquad& f) noexcept
{
    return std::isfinite(f.b0()) && std::isfinite(f.b1()) && std::isfinite(f.b2()) && std::isfinite(f.a1()) &&
           std::isfinite(f.a2());
}

bool finiteState(const fw::Biquad& f) noexcept { return std::isfinite(f.state1()) && std::isfinite(f.state2()); }
} // namespace

bool RoomModeProcessor::updatePlacement()
{
    const double w = mRoomWidthCm;
    const double l = mRoomLengthCm;
    const double p = mListenerDistanceCm;
    const double s = mSpeakerDistanceCm;
    if (w == 0.0 || l == 0.0 || p == 0.0 || s == 0.0 || mSampleRate == 0)
        return true;

    // Each speaker sits 30 degrees off the axis at a third of the room's length.
    const double sideways = kSpeakerDistanceShare * l * std::tan(kSpeakerAngleRad);
    const int sideWallCm = static_cast<int>(w * 0.5 - sideways);
    const double angleDeg = std::atan(sideways / (p - s)) * kDegreesPerRadian;
    const double a = std::min(angleDeg, kFullAngleDeg) / kFullAngleDeg;

    const double sideDb = (a - 0.5) * 9.0 - 9.0;
    const double wetGain = std::min(1.0, (p - s) / (l / 2.0)) * 0.9 + 0.1;
    // Up to 3 dB for speakers near the front wall, 4 dB for a narrow angle and 3 dB
    // for a listener near the front wall.
    const double boundaryDb = (3.0 - 3.0 * std::min(0.4 * l, s) / (0.4 * l)) + (4.0 - 4.0 * a)
                              + (3.0 - 3.0 * std::min(l / 2.0, p) / (l / 2.0));

    const double rate = mSampleRate;
    fw::Biquad side = mSideShelf;
    fw::Biquad boundary = mBoundaryShelf[0];
    side.setLowShelf(kSideShelfHz / rate, sideDb, kShelfSlope);
    boundary.setLowShelf(kBoundaryShelfHz / rate, boundaryDb, kShelfSlope);
    // A room that gives a shelf no finite design (negative sizes can) keeps the last one.
    if (!finiteDesign(side) || !finiteDesign(boundary) || !std::isfinite(wetGain))
        return false;

    mSpeakerSideWallCm = sideWallCm;
    mSideShelfGainDb = sideDb;
    mDistanceWetGain = wetGain;
    mBoundaryShelfGainDb = boundaryDb;
    mSideShelf.setLowShelf(kSideShelfHz / rate, sideDb, kShelfSlope);
    for (auto& shelf : mBoundaryShelf)
        shelf.setLowShelf(kBoundaryShelfHz / rate, boundaryDb, kShelfSlope);
    return true;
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
        // A sample that is not finite or beyond any audio enters as 0, so that it cannot
        // stay in the shelves, the diffusers or the lines.
        const double l = boundaryLeft.process(fw::SampleGuard::admitted(left[i]));
        const double r = boundaryRight.process(fw::SampleGuard::admitted(right[i]));
        const double mid = (l + r) * 0.5;
        const double side = mSideShelf.process((l - r) * 0.5);
        left[i] = mid + side;
        right[i] = mid - side;
        // Only a shelf of absurd gain could give more than the guard admits; the network
        // takes none of it.
        mWetLeft[static_cast<std::size_t>(i)] = fw::SampleGuard::admitted(left[i]);
        mWetRight[static_cast<std::size_t>(i)] = fw::SampleGuard::admitted(right[i]);
    }
    // A shelf whose state overflowed starts again from silence.
    for (fw::Biquad* shelf : {&boundaryLeft, &boundaryRight, &mSideShelf})
        if (!finiteState(*shelf))
            shelf->clear();
    mCore.processBlock(mWetLeft.data(), mWetRight.data(), frames);
    for (int i = 0; i < frames; ++i)
    {
        const auto at = static_cast<std::size_t>(i);
        left[i] += mWetLeft[at] * mDistanceWetGain * mWetLevel;
        right[i] += mWetRight[at] * mDistanceWetGain * mWetLevel;
    }
}
