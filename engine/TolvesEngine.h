#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/TolveDrive.h"
#include "engine/TransientDetector.h"
#include "framework/dsp/Biquad.h"
#include "framework/dsp/Oversampler.h"

// Points in each oscilloscope ring: about five seconds at 2000 points per second.
inline constexpr int kScopePoints = 10000;

// One channel of the transient shaper. The input runs through the oversampler;
// at the working rate a focus-equalised side chain drives the transient detector,
// whose gain is applied to the dry input, followed by the drive, the output gain
// and the dry/wet mix. The audio thread also leaves peaks, the largest gain change,
// a time stamp and two decimated oscilloscope rings behind for the meters.
class TolvesEngine
{
public:
    TolvesEngine();
    TolvesEngine(const TolvesEngine&) = delete;
    TolvesEngine& operator=(const TolvesEngine&) = delete;

    // Set-up, between blocks.
    void setSampleRate(double sampleRate);
    void prepare(int blockSize);
    void setHostTempo(double bpm) noexcept;

    // Parameters.
    void setTolve(double amount) noexcept;
    void setMix(double amount) noexcept;
    void setOutputGain(double dB) noexcept;
    void setPeakLength(double ms) noexcept;
    void setAttackTime(double ms) noexcept;
    void setReleaseTime(double ms) noexcept;
    void setAutoRelease(bool on) noexcept;
    void setAutoReleaseMode(int mode) noexcept;
    void setUpperGainLimit(double dB) noexcept;
    void setLowerGainLimit(double dB) noexcept;
    void setDetectorMode(int mode) noexcept;
    void setFocusHPFFreq(double hz) noexcept;
    void setFocusLPFFreq(double hz) noexcept;
    void setFocusBellFreq(double hz) noexcept;
    void setFocusBellGain(double dB) noexcept;
    void setFocusBellQ(double q) noexcept;
    void setDriveOn(bool on) noexcept;
    void setDriveAmount(double amount) noexcept;
    void setDriveMode(int mode) noexcept;
    void setDelta(bool on) noexcept;

    // Audio. in[0] absent (or in itself) runs the chain on silence at the host
    // rate, without the oversampler; out[0] receives nFrames samples.
    void processBlock(const double* const* in, double* const* out, int nFrames) noexcept;
    // One working-rate sample through the whole chain.
    double processSample(double x) noexcept;

    // Oscilloscope readers for the user-interface thread (both take mScopeMutex).
    // copyScopeRings writes the rings oldest point first into the first
    // kScopePoints entries (growing a shorter vector) and zeroes the rest.
    void copyScopeRings(std::vector<float>& inputOut, std::vector<float>& gainOut);
    void pushScopeSilence(int n);

    // Set-up and settings, read only.
    double sampleRate() const noexcept { return mSampleRate; }
    int factor() const noexcept { return mFactor; }
    int oversamplingPower() const noexcept { return mOversamplingPower; }
    double workingRate() const noexcept { return mWorkingRate; }
    const fw::Oversampler& oversampler() const noexcept { return mOversampler; }
    const TransientDetector& detector() const noexcept { return mDetector; }
    const TolveDrive& drive() const noexcept { return mDrive; }
    double focusHPFHz() const noexcept { return mFocusHPFHz; }
    double focusLPFHz() const noexcept { return mFocusLPFHz; }
    double focusBellHz() const noexcept { return mFocusBellHz; }
    double focusBellDb() const noexcept { return mFocusBellDb; }
    double focusBellQ() const noexcept { return mFocusBellQ; }
    const fw::Biquad& focusHighPass() const noexcept { return mFocusHighPass; }
    const fw::Biquad& focusBell() const noexcept { return mFocusBell; }
    const fw::Biquad& focusLowPass() const noexcept { return mFocusLowPass; }
    double mix() const noexcept { return mMix; }
    bool delta() const noexcept { return mDelta; }
    double outputGainDb() const noexcept { return mOutputGainDb; }
    bool driveOn() const noexcept { return mDriveOn; }
    double driveAmount() const noexcept { return mDriveAmount; }
    int driveMode() const noexcept { return mDriveMode; }
    bool autoRelease() const noexcept { return mAutoRelease; }
    int autoReleaseMode() const noexcept { return mAutoReleaseMode; }
    double hostTempo() const noexcept { return mHostTempo; }
    double meanPower() const noexcept { return mMeanPower; }
    double peakPower() const noexcept { return mPeakPower; }
    double chosenReleaseMs() const noexcept { return mChosenReleaseMs; }
    double hysteresisWeight() const noexcept { return mHysteresisWeight; }

    // Capture and meters. The rings, mScopeIndex and the idle update's zeroing of
    // mMaxGainChangeDb are guarded by mScopeMutex; mScopeDecimation belongs to the
    // audio thread. Block processing reads and zeroes the peaks after each block.
    std::vector<float> mScopeInput;
    std::vector<float> mScopeGain;
    int mScopeIndex = 0;
    int mScopeDecimation = 0;
    std::mutex mScopeMutex;
    double mInputPeak = 0.0;
    double mOutputPeak = 0.0;
    std::atomic<double> mMaxGainChangeDb{0.0};      // signed, farthest from 0 dB
    std::atomic<std::int64_t> mLastProcessTime{0}; // steady clock, ns; 0 until the first sample

private:
    // Runs a pair of engines in lockstep through their own state.
    friend class TolvesEnginePair;

    // Samples the block path runs through each stage at a time.
    static constexpr int kStageBlock = 256;

    void designFocus() noexcept;
    // Stores a focus setting within its range and redesigns once there is a working rate.
    void setFocus(double& setting, double value, double min, double max) noexcept;
    // The Auto Time estimate over an oversampled chunk, when it is in force.
    void estimateRelease(const double* x, int n) noexcept;
    void updateAutoTime(const double* x, int n) noexcept;
    void markProcessed() noexcept;
    void processOversampled(const double* x, double* out, int n) noexcept;
    void processStage(const double* x, double* out, int n) noexcept;
    void sideChainStage(const double* x, double* ratios, int n) noexcept;
    void finishStage(const double* x, double* gains, double* out, int n) noexcept;
    void captureStage(const double* x, const double* gains, int n) noexcept;
    void writeScopePoint(double x, double k) noexcept;
    void trackGainChange(const double* gains, int n) noexcept;
    void offerGainChange(double db) noexcept;
    bool driveActive() const noexcept { return mDriveOn && mDriveAmount > 0.0; }

    double mSampleRate = 0.0;
    fw::Oversampler mOversampler;
    int mOversamplingPower = 0;
    int mFactor = 1;
    TransientDetector mDetector;
    double mWorkingRate = 0.0;
    int mScopeInterval = 1; // working-rate samples per oscilloscope point

    double mFocusHPFHz = 20.0;
    double mFocusLPFHz = 20000.0;
    double mFocusBellHz = 1000.0;
    double mFocusBellDb = 0.0;
    double mFocusBellQ = 0.707;
    fw::Biquad mFocusHighPass;
    fw::Biquad mFocusBell;
    fw::Biquad mFocusLowPass;

    TolveDrive mDrive;
    double mMix = 1.0;
    bool mDelta = false;
    double mOutputGainDb = 0.0;
    double mAttackMs = 0.0;
    double mPeakLengthMs = 30.0;
    double mReleaseTimeMs = 50.0;
    bool mDriveOn = false;
    double mDriveAmount = 0.0;
    int mDriveMode = 0;
    bool mAutoRelease = true;
    int mAutoReleaseMode = 0; // 0 tempo-synchronised, 1 Auto Time
    double mHostTempo = 120.0;

    // Auto Time state; it lives as long as the engine.
    double mMeanPower = 0.0;
    double mPeakPower = 0.0;
    double mChosenReleaseMs = 0.0;
    double mHysteresisWeight = 1.0;
};
