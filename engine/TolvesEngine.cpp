#include "engine/TolvesEngine.h"

#include "engine/VectorMath.h"
#include "framework/dsp/BriefLock.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>

namespace
{
// Oversampling: 8x below 88.1 kHz, 4x up to 192 kHz, 2x from there on.
constexpr double kFourTimesFromHz = 88100.0;
constexpr double kTwiceFromHz = 192000.0;

constexpr double kMinTempo = 20.0;
constexpr double kMaxTempo = 300.0;
constexpr double kShortestReleaseMs = 0.1;
constexpr double kShortestSlowAttackMs = 0.01;

constexpr double kFocusMinHz = 20.0;
constexpr double kFocusMaxHz = 20000.0;
constexpr double kFocusMaxDb = 12.0;
constexpr double kFocusMinQ = 0.1;
constexpr double kFocusMaxQ = 10.0;
constexpr double kFocusPassQ = 0.7071;

constexpr double kDriveRangeDb = 24.0;
constexpr int kScopePointsPerSecond = 2000;

// Auto Time: power averages over samples above -30 dBFS, a release estimate from
// their crest factor between 50 and 500 ms, and a hysteresis that hardens with
// every rejected estimate.
constexpr double kAutoTimeGate = 0.001;
constexpr double kAutoTimeSmoothing = 0.01;
constexpr double kAutoTimeMinMs = 50.0;
constexpr double kAutoTimeMaxMs = 500.0;
constexpr double kAutoTimeOffsetMs = 1.0;
constexpr double kAutoTimeAcceptance = 0.1;
constexpr double kAutoTimeWeightDecay = 0.99;

constexpr int kTimingForDetectorMode[] = {TransientDetector::kTimingCovering, // "Transparent"
                                          TransientDetector::kTimingLinear,   // "Punchy"
                                          TransientDetector::kTimingOnePole}; // "Smooth"

double linearGain(double dB) noexcept
{
    return std::pow(10.0, dB / 20.0);
}

double drivePreGain(double amount) noexcept
{
    return std::pow(10.0, amount * kDriveRangeDb / 20.0);
}

// A rate as a whole number of samples per second; 0 when there is none.
int wholeRate(double rate) noexcept
{
    return rate > 0.0 && rate < static_cast<double>(INT_MAX) ? static_cast<int>(rate) : 0;
}

std::int64_t steadyNanoseconds() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

TolvesEngine::TolvesEngine()
    : mScopeInput(kScopePoints, 0.0f), mScopeGain(kScopePoints, 1.0f)
{
    mDetector.sync = true;
    mDetector.retime();
}

// ---------------------------------------------------------------------------
// Set-up

void TolvesEngine::setSampleRate(double sampleRate)
{
    mSampleRate = sampleRate;
    const int power = sampleRate < kFourTimesFromHz ? 3 : sampleRate < kTwiceFromHz ? 2 : 1;
    if (power != mOversamplingPower)
    {
        mOversamplingPower = power;
        if ((1 << power) != mOversampler.factor())
            mOversampler.setFactor(1 << power);
    }
    mFactor = 1 << power;

    const double working = sampleRate * mFactor;
    const int followerRate = wholeRate(working);
    mDetector.fast.rate = followerRate;
    mDetector.slow.rate = followerRate;
    mDetector.fast.value = 0.0;
    mDetector.slow.value = 0.0;
    mDetector.retime();
    if (working > 0.0)
        mDetector.highPass.setHighPass(mDetector.highPassHz / working, TransientDetector::kHighPassQ);

    mWorkingRate = working;
    if (mWorkingRate > 0.0)
        designFocus();

    mDrive.clipper.setSampleRate(followerRate);
    mDrive.curve = std::clamp(mDriveMode, TolveDrive::kClean, TolveDrive::kDirty);
    mScopeInterval = std::max(1, wholeRate(std::max(mFactor, 1) * sampleRate) / kScopePointsPerSecond);
}

void TolvesEngine::prepare(int blockSize)
{
    mOversampler.reset(blockSize);
    std::lock_guard lock(mScopeMutex);
    std::fill(mScopeInput.begin(), mScopeInput.end(), 0.0f);
    std::fill(mScopeGain.begin(), mScopeGain.end(), 1.0f);
    mScopeIndex = 0;
}

void TolvesEngine::setHostTempo(double bpm) noexcept
{
    mHostTempo = bpm;
    mDetector.tempo = std::clamp(bpm, kMinTempo, kMaxTempo);
    if (mDetector.sync)
        mDetector.retime();
}

void TolvesEngine::designFocus() noexcept
{
    mFocusHighPass.setHighPass(mFocusHPFHz / mWorkingRate, kFocusPassQ);
    mFocusLowPass.setLowPass(mFocusLPFHz / mWorkingRate, kFocusPassQ);
    mFocusBell.setPeaking(mFocusBellHz / mWorkingRate, mFocusBellDb, mFocusBellQ);
}

// ---------------------------------------------------------------------------
// Parameters

void TolvesEngine::setTolve(double amount) noexcept
{
    mDetector.exponent = std::clamp(amount, -1.0, 1.0);
}

void TolvesEngine::setMix(double amount) noexcept
{
    mMix = std::clamp(amount, 0.0, 1.0);
}

void TolvesEngine::setOutputGain(double dB) noexcept
{
    mOutputGainDb = dB;
}

void TolvesEngine::setPeakLength(double ms) noexcept
{
    mPeakLengthMs = ms;
    mDetector.slowAttackMs = std::max(mAttackMs + mPeakLengthMs, kShortestSlowAttackMs);
    mDetector.retime();
}

void TolvesEngine::setAttackTime(double ms) noexcept
{
    mAttackMs = ms;
    mDetector.slowAttackMs = std::max(mAttackMs + mPeakLengthMs, kShortestSlowAttackMs);
    mDetector.retime();
}

void TolvesEngine::setReleaseTime(double ms) noexcept
{
    mReleaseTimeMs = ms;
    mAutoRelease = false;
    mDetector.releaseMs = std::max(ms, kShortestReleaseMs);
    mDetector.sync = false;
    mDetector.retime();
}

void TolvesEngine::setAutoRelease(bool on) noexcept
{
    mAutoRelease = on;
    if (on && mAutoReleaseMode == 0)
    {
        mDetector.sync = true;
    }
    else if (on && mAutoReleaseMode == 1)
    {
        // The last release stays in force until the next estimate.
        mDetector.sync = false;
    }
    else
    {
        mDetector.releaseMs = std::max(mReleaseTimeMs, kShortestReleaseMs);
        mDetector.sync = false;
    }
    mDetector.retime();
}

void TolvesEngine::setAutoReleaseMode(int mode) noexcept
{
    mAutoReleaseMode = mode;
    if (mode == 0 && mAutoRelease)
    {
        mDetector.sync = true;
        mDetector.tempo = std::clamp(mHostTempo, kMinTempo, kMaxTempo);
    }
    else
    {
        mDetector.sync = false;
    }
    mDetector.retime();
}

void TolvesEngine::setUpperGainLimit(double dB) noexcept
{
    mDetector.upperLimit = std::max(linearGain(dB), 0.0);
}

void TolvesEngine::setLowerGainLimit(double dB) noexcept
{
    mDetector.lowerLimit = std::max(linearGain(dB), 0.0);
}

void TolvesEngine::setDetectorMode(int mode) noexcept
{
    if (mode < 0 || mode > 2)
        return;
    const int timing = kTimingForDetectorMode[mode];
    if (timing == mDetector.timingMode)
        return;
    mDetector.timingMode = timing;
    mDetector.retime();
}

void TolvesEngine::setFocus(double& setting, double value, double min, double max) noexcept
{
    setting = std::clamp(value, min, max);
    if (mWorkingRate > 0.0)
        designFocus();
}

void TolvesEngine::setFocusHPFFreq(double hz) noexcept { setFocus(mFocusHPFHz, hz, kFocusMinHz, kFocusMaxHz); }
void TolvesEngine::setFocusLPFFreq(double hz) noexcept { setFocus(mFocusLPFHz, hz, kFocusMinHz, kFocusMaxHz); }
void TolvesEngine::setFocusBellFreq(double hz) noexcept { setFocus(mFocusBellHz, hz, kFocusMinHz, kFocusMaxHz); }
void TolvesEngine::setFocusBellGain(double dB) noexcept { setFocus(mFocusBellDb, dB, -kFocusMaxDb, kFocusMaxDb); }
void TolvesEngine::setFocusBellQ(double q) noexcept { setFocus(mFocusBellQ, q, kFocusMinQ, kFocusMaxQ); }

void TolvesEngine::setDriveOn(bool on) noexcept
{
    mDriveOn = on;
}

void TolvesEngine::setDriveAmount(double amount) noexcept
{
    mDriveAmount = std::clamp(amount, 0.0, 1.0);
}

void TolvesEngine::setDriveMode(int mode) noexcept
{
    mDriveMode = mode;
    mDrive.curve = std::clamp(mode, TolveDrive::kClean, TolveDrive::kDirty);
}

void TolvesEngine::setDelta(bool on) noexcept
{
    mDelta = on;
}

// ---------------------------------------------------------------------------
// Auto Time

void TolvesEngine::updateAutoTime(const double* x, int n) noexcept
{
    // Samples below the gate leave both averages as they are; selecting rather
    // than branching spares the mispredictions on material around the gate.
    double mean = mMeanPower;
    double peak = mPeakPower;
    for (int i = 0; i < n; ++i)
    {
        const double p = x[i] * x[i];
        const bool counted = !(p < kAutoTimeGate);
        const double nextMean = mean + (p - mean) * kAutoTimeSmoothing;
        const double nextPeak = std::max(peak + (p - peak) * kAutoTimeSmoothing, p);
        mean = counted ? nextMean : mean;
        peak = counted ? nextPeak : peak;
    }
    mMeanPower = mean;
    mPeakPower = peak;

    double r = kAutoTimeMinMs;
    if (!(mMeanPower < kAutoTimeGate))
    {
        const double crest = mPeakPower / mMeanPower;
        const double candidate =
            std::max(kAutoTimeMinMs, kAutoTimeMinMs + (kAutoTimeMaxMs - kAutoTimeMinMs) / crest - kAutoTimeOffsetMs);
        if (mHysteresisWeight * std::fabs(1.0 - mChosenReleaseMs / candidate) > kAutoTimeAcceptance)
        {
            mChosenReleaseMs = candidate;
            r = candidate;
        }
        else
        {
            mHysteresisWeight *= kAutoTimeWeightDecay;
            r = mChosenReleaseMs;
        }
    }
    mDetector.releaseMs = std::max(std::clamp(2.0 * r, kAutoTimeMinMs, kAutoTimeMaxMs), kShortestReleaseMs);
    mDetector.sync = false;
    mDetector.retime();
}

// ---------------------------------------------------------------------------
// Audio

void TolvesEngine::processBlock(const double* const* in, double* const* out, int nFrames) noexcept
{
    if (nFrames <= 0)
        return;
    double* destination = out[0];
    if (in == nullptr || in[0] == nullptr)
    {
        static constexpr std::array<double, kStageBlock> kSilence{};
        for (int done = 0; done < nFrames; done += kStageBlock)
            processStage(kSilence.data(), destination + done, std::min(kStageBlock, nFrames - done));
    }
    else
    {
        mOversampler.processBlock(in[0], destination, nFrames,
                                  [this](const double* up, double* upOut, int nUp) { processOversampled(up, upOut, nUp); });
    }
    markProcessed();
}

void TolvesEngine::estimateRelease(const double* x, int n) noexcept
{
    if (mAutoRelease && mAutoReleaseMode == 1)
        updateAutoTime(x, n);
}

void TolvesEngine::markProcessed() noexcept
{
    mLastProcessTime.store(steadyNanoseconds());
}

void TolvesEngine::processOversampled(const double* x, double* out, int n) noexcept
{
    estimateRelease(x, n);
    for (int done = 0; done < n; done += kStageBlock)
        processStage(x + done, out + done, std::min(kStageBlock, n - done));
}

// The chain of processSample over n samples, one stage at a time: only the side
// chain and the followers are recursive, everything after them works sample by
// sample on their result. out may be x itself.
void TolvesEngine::processStage(const double* x, double* out, int n) noexcept
{
    std::array<double, kStageBlock> gains{};
    sideChainStage(x, gains.data(), n);
    finishStage(x, gains.data(), out, n);
}

// The focus equaliser, the detector's high-pass and both followers over n samples,
// with the ratio of the envelopes for each. With the exponent at 0 every gain is the
// same whatever the ratio, so the followers only advance.
void TolvesEngine::sideChainStage(const double* x, double* ratios, int n) noexcept
{
    // Ratios are written through a restrict pointer: stores that might reach the
    // members would otherwise keep every filter and follower state in memory from
    // one sample to the next.
    double* __restrict r = ratios;
    const auto focus = [this](double v) {
        return mFocusLowPass.process(mFocusBell.process(mFocusHighPass.process(v)));
    };
    if (mDetector.exponent == 0.0)
    {
        for (int i = 0; i < n; ++i)
            mDetector.track(focus(x[i]));
        return;
    }
    for (int i = 0; i < n; ++i)
        r[i] = mDetector.advance(focus(x[i]));
}

// Everything after the followers: the gains from the ratios (in place), capture,
// meters, drive, output gain and mix. out may be x itself.
void TolvesEngine::finishStage(const double* x, double* gains, double* out, int n) noexcept
{
    mDetector.gainsForRatios(gains, n);
    captureStage(x, gains, n);
    // With the exponent at 0 the stage's gains are all one value.
    trackGainChange(gains, mDetector.exponent == 0.0 ? std::min(n, 1) : n);
    mInputPeak = vectormath::peak(x, n, mInputPeak);

    std::array<double, kStageBlock> shapedStore{};
    double* shaped = shapedStore.data();
    const double outputGain = linearGain(mOutputGainDb);
    if (driveActive())
    {
        const double pre = drivePreGain(mDriveAmount);
        const double makeUp = std::sqrt(pre);
        for (int i = 0; i < n; ++i)
            shaped[i] = gains[i] * x[i] * pre;
        mDrive.processBlock(shaped, n);
        for (int i = 0; i < n; ++i)
            shaped[i] = shaped[i] / pre * makeUp * outputGain;
    }
    else
    {
        for (int i = 0; i < n; ++i)
            shaped[i] = gains[i] * x[i] * outputGain;
    }

    const double mix = mMix;
    if (mDelta)
    {
        for (int i = 0; i < n; ++i)
        {
            const double dry = x[i];
            out[i] = dry + mix * (shaped[i] - dry - dry);
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const double dry = x[i];
            out[i] = dry + mix * (shaped[i] - dry - 0.0);
        }
    }
    mOutputPeak = vectormath::peak(out, n, mOutputPeak);
}

double TolvesEngine::processSample(double x) noexcept
{
    mLastProcessTime.store(steadyNanoseconds());
    const double side = mFocusLowPass.process(mFocusBell.process(mFocusHighPass.process(x)));
    const double k = mDetector.process(side);

    // The detector's gain applies to the dry input, not to the side chain.
    double y = k * x;
    if (driveActive())
    {
        // Up to +24 dB into the drive, then back down so that small signals keep
        // half of it in dB (up to +12 dB) while loud ones meet the drive's curve.
        const double pre = drivePreGain(mDriveAmount);
        y = mDrive.process(y * pre) / pre * std::sqrt(pre);
    }
    y = y * linearGain(mOutputGainDb);
    const double d = mDelta ? x : 0.0;
    const double out = x + mMix * (y - x - d);

    if (++mScopeDecimation >= mScopeInterval)
    {
        mScopeDecimation = 0;
        const fw::BriefLock lock(mScopeMutex);
        writeScopePoint(x, k);
    }
    mInputPeak = std::max(mInputPeak, std::fabs(x));
    mOutputPeak = std::max(mOutputPeak, std::fabs(out));
    if (k > 0.0)
        offerGainChange(20.0 * std::log10(k));
    return out;
}

// ---------------------------------------------------------------------------
// Capture and meters

void TolvesEngine::writeScopePoint(double x, double k) noexcept
{
    mScopeInput[static_cast<std::size_t>(mScopeIndex)] = static_cast<float>(x);
    mScopeGain[static_cast<std::size_t>(mScopeIndex)] = static_cast<float>(k);
    mScopeIndex = (mScopeIndex + 1) % kScopePoints;
}

// The points processSample would write over these n samples, with the mutex
// taken only when the stage holds at least one.
void TolvesEngine::captureStage(const double* x, const double* gains, int n) noexcept
{
    // Sample i brings the counter to mScopeDecimation + i + 1.
    int next = std::max(0, mScopeInterval - 1 - mScopeDecimation);
    if (next >= n)
    {
        mScopeDecimation += n;
        return;
    }
    const fw::BriefLock lock(mScopeMutex);
    int last = next;
    for (; next < n; next += mScopeInterval)
    {
        writeScopePoint(x[next], gains[next]);
        last = next;
    }
    mScopeDecimation = n - 1 - last;
}

// The stage's gain farthest from 0 dB, offered as processSample offers each one.
// Since the dB value grows with the distance of the gain from 1 on either side,
// only the largest and the smallest gain need their logarithm; when the two are
// equally far from 0 dB, the one that came first wins, as sample by sample.
void TolvesEngine::trackGainChange(const double* gains, int n) noexcept
{
    double highest = 0.0;
    double lowest = HUGE_VAL;
    vectormath::positiveRange(gains, n, lowest, highest);
    if (highest == 0.0)
        return;

    const double up = 20.0 * std::log10(highest);
    const double down = 20.0 * std::log10(lowest);
    double farthest = std::fabs(up) >= std::fabs(down) ? up : down;
    if (std::fabs(up) == std::fabs(down) && up != down)
    {
        farthest = 0.0;
        for (int i = 0; i < n; ++i)
            if (gains[i] > 0.0)
            {
                const double g = 20.0 * std::log10(gains[i]);
                if (std::fabs(g) > std::fabs(farthest))
                    farthest = g;
            }
    }
    offerGainChange(farthest);
}

void TolvesEngine::offerGainChange(double db) noexcept
{
    // The idle update may zero the value at any time; never overwrite a larger one.
    double current = mMaxGainChangeDb.load(std::memory_order_relaxed);
    while (std::fabs(db) > std::fabs(current) &&
           !mMaxGainChangeDb.compare_exchange_weak(current, db, std::memory_order_relaxed))
    {
    }
}

void TolvesEngine::copyScopeRings(std::vector<float>& inputOut, std::vector<float>& gainOut)
{
    if (inputOut.size() < static_cast<std::size_t>(kScopePoints))
        inputOut.resize(kScopePoints);
    if (gainOut.size() < static_cast<std::size_t>(kScopePoints))
        gainOut.resize(kScopePoints);
    // The copy below writes the first kScopePoints entries; only the rest needs zeroing,
    // and not under the lock the audio thread waits for.
    std::fill(inputOut.begin() + kScopePoints, inputOut.end(), 0.0f);
    std::fill(gainOut.begin() + kScopePoints, gainOut.end(), 0.0f);
    std::lock_guard lock(mScopeMutex);
    // Oldest first: from the next write position to the end, then from the start.
    const auto split = static_cast<std::ptrdiff_t>(mScopeIndex);
    const auto tail = static_cast<std::ptrdiff_t>(kScopePoints) - split;
    std::copy(mScopeInput.begin() + split, mScopeInput.end(), inputOut.begin());
    std::copy(mScopeInput.begin(), mScopeInput.begin() + split, inputOut.begin() + tail);
    std::copy(mScopeGain.begin() + split, mScopeGain.end(), gainOut.begin());
    std::copy(mScopeGain.begin(), mScopeGain.begin() + split, gainOut.begin() + tail);
}

void TolvesEngine::pushScopeSilence(int n)
{
    if (n <= 0)
        return;
    std::lock_guard lock(mScopeMutex);
    for (int i = 0; i < n; ++i)
        writeScopePoint(0.0, 1.0);
}
