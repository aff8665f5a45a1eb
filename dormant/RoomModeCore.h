#pragma once

#include "dormant/DelayLine.h"
#include "framework/dsp/Biquad.h"

#include <array>

// The wet network of the room-mode processor: two chains of all-pass diffusers
// around a network of delay lines, each tuned to a period of one of the room's
// axial, tangential or oblique modes, with averaged feedback.
class RoomModeCore
{
public:
    static constexpr int kRows = 7;        // three axial, three tangential, one oblique
    static constexpr int kPlacesPerRow = 10;
    static constexpr int kLinesPerChannel = kRows * kPlacesPerRow;
    static constexpr int kDiffusers = 20;

    // Sizes every line for two seconds at the rate (above 0) and designs the diffusers;
    // false, with nothing changed, when the memory cannot be had.
    bool setSampleRate(int sampleRate);
    int sampleRate() const noexcept { return mSampleRate; }

    void setLinesPerRow(int n) noexcept;
    void setRoomHeightM(double metres) noexcept;
    void setRoomWidthM(double metres) noexcept;
    void setRoomLengthM(double metres) noexcept;
    void setDecay(double decay) noexcept { mDecay = decay; }
    void setFeedback(double feedback) noexcept { mFeedback = feedback; }
    // Tunes every line to its mode of the current room and clears the stored outputs.
    void updateModes() noexcept;
    // Line low-pass from 15 kHz (0) down to 1 kHz (1).
    void setDamping(double x) noexcept;
    // Line high-pass from 20 Hz (0) up to 600 Hz (1).
    void setLowCut(double x) noexcept;
    // Clears the stored line outputs; buffers and filter states are kept.
    void clearOutputs() noexcept;

    // Runs count frames of the two channels in place.
    void processBlock(double* left, double* right, int count) noexcept;

    const DelayLine& line(int channel, int row, int place) const noexcept;
    int inputDiffusersInUse() const noexcept { return mInputDiffusers.inUse; }
    int outputDiffusersInUse() const noexcept { return mOutputDiffusers.inUse; }

private:
    // Two-channel all-pass sections at rising frequencies; those at or above the
    // low-pass limit of the rate are left out (a section at Nyquist or beyond would
    // be unstable), which changes no magnitude.
    struct DiffuserChain
    {
        std::array<std::array<fw::Biquad, 2>, kDiffusers> sections{};
        int inUse = 0;

        void design(double lowestHz, double sampleRate) noexcept;
        void process(double* left, double* right, int count) noexcept;
    };

    double modeHz(int row, int place) const noexcept;
    void networkStep(double& left, double& right) noexcept;

    static constexpr double kCapacityMs = 2000.0;
    static constexpr double kMinDimensionM = 0.01;

    std::array<DelayLine, kLinesPerChannel> mLeftLines{};
    std::array<DelayLine, kLinesPerChannel> mRightLines{};
    DiffuserChain mInputDiffusers;
    DiffuserChain mOutputDiffusers;
    std::array<double, kLinesPerChannel> mLineOutputsLeft{};
    std::array<double, kLinesPerChannel> mLineOutputsRight{};
    int mSampleRate = 0;
    double mRoomHeightM = 3.0;
    double mRoomWidthM = 1.0;
    double mRoomLengthM = 1.0;
    double mDecay = 0.612;
    double mFeedback = 1.0;
    int mLinesPerRow = 1;
};
