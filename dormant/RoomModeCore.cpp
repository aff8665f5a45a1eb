/*
 * Models a room's modes as two channels of delay lines, each line's period tuned to one mode of
 * the room's dimensions. setSampleRate reserves memory for every line before it commits, then
 * designs both diffuser chains. Each dimension setter clamps its value, retunes every line and
 * clears the stored outputs. processBlock runs the input diffusers over the whole block, then
 * networkStep frame by frame, then the output diffusers. Only the first mLinesPerRow places of
 * each row take part, and their outputs are stored packed with that stride.
 */
#include "dormant/RoomModeCore.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
// For example, the first axial row in a room 3 m high gives 171.5 / 3 = 57.17 Hz, a period of
// about 17.5 ms.
constexpr double kHalfSpeedOfSound = 171.5; // m/s: a mode's frequency is c/2 over the distance
constexpr double kDiffuserSpacingHz = 895.0;
constexpr double kInputDiffuserLowestHz = 250.0;
constexpr double kOutputDiffuserLowestHz = 100.0;
constexpr double kDiffuserQ = 0.5;
constexpr double kDampingTopHz = 15000.0;
constexpr double kDampingRangeHz = 14000.0;
constexpr double kLowCutBottomHz = 20.0;
constexpr double kLowCutRangeHz = 580.0;

// Mode orders (p, q, r) along height, width and length of the axial and tangential rows.
constexpr int kRowModes[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
constexpr int kObliqueRow = 6;
} // namespace

// Sections sit at lowestHz + 895 * k: 250, 1145, 2040 Hz and on for the input chain. Design stops
// at the first section at or above the limit, and inUse counts the sections designed.
void RoomModeCore::DiffuserChain::design(double lowestHz, double sampleRate) noexcept
{
    inUse = 0;
    for (auto& section : sections)
    {
        const double hz = lowestHz + kDiffuserSpacingHz * inUse;
        if (hz >= DelayLine::kLowPassLimit * sampleRate)
            break;
        for (auto& channel : section)
            channel.setAllPass(hz / sampleRate, kDiffuserQ);
        ++inUse;
    }
}

void RoomModeCore::DiffuserChain::process(double* left, double* right, int count) noexcept
{
    // The sections run in series, each over the whole block before the next begins.
    for (int k = 0; k < inUse; ++k)
    {
        auto& [l, r] = sections[static_cast<std::size_t>(k)];
        for (int i = 0; i < count; ++i)
        {
            left[i] = l.process(left[i]);
            right[i] = r.process(right[i]);
        }
    }
}

bool RoomModeCore::setSampleRate(int sampleRate)
{
    // Every line's memory is had first, so that a failure changes nothing.
    try
    {
        // At 44100 Hz this is 88200 samples; a negative result reserves nothing.
        const double wanted = std::round(sampleRate * kCapacityMs / 1000.0);
        const auto samples = static_cast<std::size_t>(wanted > 0.0 ? wanted : 0.0);
        for (auto* lines : {&mLeftLines, &mRightLines})
            for (auto& line : *lines)
                line.buffer.reserve(samples);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    mSampleRate = sampleRate;
    for (auto* lines : {&mLeftLines, &mRightLines})
        for (auto& line : *lines)
            line.setSampleRate(sampleRate, kCapacityMs);
    mInputDiffusers.design(kInputDiffuserLowestHz, sampleRate);
    mOutputDiffusers.design(kOutputDiffuserLowestHz, sampleRate);
    return true;
}

void RoomModeCore::setLinesPerRow(int n) noexcept
{
    // From 1 line per row up to all 10 places.
    mLinesPerRow = std::clamp(n, 1, kPlacesPerRow);
}

void RoomModeCore::setRoomHeightM(double metres) noexcept
{
    // The 0.01 m floor keeps modeHz from dividing by zero.
    mRoomHeightM = std::max(metres, kMinDimensionM);
    updateModes();
}

void RoomModeCore::setRoomWidthM(double metres) noexcept
{
    mRoomWidthM = std::max(metres, kMinDimensionM);
    updateModes();
}

void RoomModeCore::setRoomLengthM(double metres) noexcept
{
    mRoomLengthM = std::max(metres, kMinDimensionM);
    updateModes();
}

double RoomModeCore::modeHz(int row, int place) const noexcept
{
    // The six axial and tangential rows take their orders from the table and ignore place, so
    // every place in such a row has the same period. The oblique row uses place + 1 on all three
    // axes, so place 2 gives (3, 3, 3).
    const auto order = [&](int axis) {
        return row == kObliqueRow ? place + 1 : kRowModes[row][axis];
    };
    const double p = order(0) / mRoomHeightM;
    const double q = order(1) / mRoomWidthM;
    const double r = order(2) / mRoomLengthM;
    return kHalfSpeedOfSound * std::sqrt(p * p + q * q + r * r);
}

void RoomModeCore::updateModes() noexcept
{
    for (int row = 0; row < kRows; ++row)
        for (int place = 0; place < kPlacesPerRow; ++place)
        {
            const double periodMs = 1000.0 / modeHz(row, place);
            const auto at = static_cast<std::size_t>(row * kPlacesPerRow + place);
            mLeftLines[at].setPeriodMs(periodMs);
            mRightLines[at].setPeriodMs(periodMs);
        }
    clearOutputs();
}

void RoomModeCore::setDamping(double x) noexcept
{
    // x = 0 gives 15000 Hz, 0.5 gives 8000 Hz and 1 gives 1000 Hz.
    const double hz = kDampingTopHz - kDampingRangeHz * x;
    for (auto* lines : {&mLeftLines, &mRightLines})
        for (auto& line : *lines)
        {
            line.lowPassHz = hz;
            // Each setter refreshes both enable flags, so the other filter's stored setting stays
            // in force.
            line.highPassOn = line.highPassHz > 0.0;
            line.lowPassOn = line.lowPassUsable(hz);
            if (line.lowPassOn)
                line.lowPass.designLowPass(hz, line.sampleRate);
            else
                line.lowPass.clear();
        }
}

void RoomModeCore::setLowCut(double x) noexcept
{
    // The squared curve spends more of the range on low cutoffs: x = 0.5 gives 20 + 145 = 165 Hz.
    const double hz = kLowCutBottomHz + kLowCutRangeHz * x * x;
    for (auto* lines : {&mLeftLines, &mRightLines})
        for (auto& line : *lines)
        {
            line.highPassHz = hz;
            line.lowPassOn = line.lowPassUsable(line.lowPassHz);
            line.highPassOn = hz > 0.0;
            if (line.highPassOn)
                line.highPass.designHighPass(hz, line.sampleRate);
            else
                line.highPass.clear();
        }
}

void RoomModeCore::clearOutputs() noexcept
{
    mLineOutputsLeft.fill(0.0);
    mLineOutputsRight.fill(0.0);
}

void RoomModeCore::networkStep(double& left, double& right) noexcept
{
    const int n = mLinesPerRow;
    const int lines = kRows * n;
    double sum = 0.0;
    for (int k = 0; k < lines; ++k)
    {
        const auto at = static_cast<std::size_t>(k);
        // Stored outputs decay before they are summed and before each line subtracts its own
        // output below.
        mLineOutputsLeft[at] *= mDecay;
        mLineOutputsRight[at] *= mDecay;
        sum += mLineOutputsLeft[at];
        sum += mLineOutputsRight[at];
    }
    // The mean over the line pairs, both channels summed.
    const double feedback = sum * (2.0 / (2.0 * lines)) * mFeedback;

    double outLeft = 0.0;
    double outRight = 0.0;
    for (int row = 0; row < kRows; ++row)
        for (int place = 0; place < n; ++place)
        {
            const auto flat = static_cast<std::size_t>(row * n + place);
            // flat indexes the packed outputs of the active lines, and at indexes the full table
            // of ten places per row.
            const auto at = static_cast<std::size_t>(row * kPlacesPerRow + place);
            const double yl = mLeftLines[at].step(feedback + (left - mLineOutputsLeft[flat]));
            const double yr = mRightLines[at].step((right - mLineOutputsRight[flat]) + feedback);
            mLineOutputsLeft[flat] = yl;
            mLineOutputsRight[flat] = yr;
            outLeft += yl;
            outRight += yr;
        }
    // The outputs are averaged over the active lines; with one line per row that divides by 7.
    left = outLeft / lines;
    right = outRight / lines;
}

void RoomModeCore::processBlock(double* left, double* right, int count) noexcept
{
    mInputDiffusers.process(left, right, count);
    for (int i = 0; i < count; ++i)
        networkStep(left[i], right[i]);
    mOutputDiffusers.process(left, right, count);
}

const DelayLine& RoomModeCore::line(int channel, int row, int place) const noexcept
{
    const auto at = static_cast<std::size_t>(row * kPlacesPerRow + place);
    // Channel 0 selects the left lines; any other value selects the right ones.
    return channel == 0 ? mLeftLines[at] : mRightLines[at];
}
