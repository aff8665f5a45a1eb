#pragma once

#include <array>
#include <mutex>

#include "engine/EnvelopeFollower.h"
#include "framework/dsp/smoothed/SmoothedFilter.h"

// One band of a parametric equaliser for one or two channels: fifteen filter
// types on smoothed RBJ and Butterworth designs, a listen mode that plays what the
// band acts on, mid-only and side-only stereo modes, a dynamic mode in which the
// block's envelope peak moves frequency, Q and gain, a tilt type and an optional
// tanh saturation.
//
// Types: 0 RBJ low-pass, 1 Butterworth low-pass, 2 RBJ high-pass, 3 Butterworth
// high-pass, 4 RBJ bell (band shelf), 5 Butterworth band shelf, 6 RBJ low shelf,
// 7 Butterworth low shelf, 8 RBJ high shelf, 9 Butterworth high shelf, 10 RBJ
// band-pass, 11 Butterworth band-pass, 12 RBJ band-stop, 13 RBJ all-pass, 14 tilt.
// The q control is a Q, a bandwidth, a shelf slope, or the Butterworth order.
//
// Values reach the filters lazily through dirty flags, or at once from setFrequency,
// setQ and setListen. setSampleRate rebuilds the filters under the band's own
// mutex; process skips a block that arrives while it does.
class eqBand
{
public:
    static constexpr int kTypeCount = 15;
    static constexpr int kMaxChannels = 2;
    static constexpr int kBellType = 4;
    static constexpr int kTiltType = 14;
    static constexpr int kDefaultRate = 44100;
    // getGain and getQ for a type without that control.
    static constexpr double kNoControl = -999.0;
    static constexpr int kStereo = 0, kMidOnly = 1, kSideOnly = 2;

    eqBand();
    eqBand(const eqBand&) = delete;
    eqBand& operator=(const eqBand&) = delete;

    // Rebuilds every filter for the rate (44100 for 0 or less): history is lost and
    // the random offsets are drawn again.
    void setSampleRate(int sr);

    // Types outside 0 .. 14 are ignored.
    void setType(int type) noexcept;
    void setFrequency(int hz) noexcept;
    void setQ(double q) noexcept;
    void setGain(double dB) noexcept;
    void setOrder(int order) noexcept;
    void setListen(bool listen) noexcept;
    void setEnabled(bool enabled) noexcept { mEnabled = enabled; }
    void setDynamic(bool dynamic) noexcept { mDynamic = dynamic; }
    void setSaturation(bool saturation) noexcept { mSaturation = saturation; }
    void setBypass(bool bypass) noexcept { mBypass = bypass; }
    // Modes outside 0 .. 2 are ignored.
    void setStereoMode(int mode) noexcept;
    // A drive that is not finite is refused.
    void setDrive(double drive) noexcept;
    // Clamped to 1 .. 2.
    void setChannels(int channels) noexcept;

    bool getEnabled() const noexcept { return mEnabled; }
    bool getDynamic() const noexcept { return mDynamic; }
    bool getSaturation() const noexcept { return mSaturation; }
    bool getBypass() const noexcept { return mBypass; }
    bool getListen() const noexcept { return mListen; }
    int getStereoMode() const noexcept { return mStereoMode; }
    int getType() const noexcept { return mType; }
    int getFrequency() const noexcept { return mFrequency; }

    // gainDb, or kNoControl when the type's main design has no gain.
    double getGain() const noexcept;
    // q, or kNoControl when the type's main design has no Q, bandwidth or slope.
    double getQ() const noexcept;

    // Magnitude of the band's response at hz (channel 0), after applying what is
    // pending; 1 while bypassed or disabled.
    double getMagnitude(double hz) noexcept;

    // Clears the history of the current type's main filters.
    void reset() noexcept;

    // Filters n samples of each channel in place. A sample that is not finite or is
    // beyond any audio (fw::SampleGuard) enters as 0.
    void process(double** buffers, int n) noexcept;

private:
    struct ChannelFilters
    {
        std::array<fw::SmoothedFilter, kTypeCount> main;
        std::array<fw::SmoothedFilter, kTypeCount> listen;
        fw::SmoothedFilter tiltListenHigh;
        fw::SmoothedFilter tiltListenLow;
    };

    void buildFilters();
    // The order to every main design that has one.
    void giveOrder(int order) noexcept;
    void applyFrequency() noexcept;
    void applyQ() noexcept;
    void applyGain() noexcept;
    void applyDirty() noexcept;
    void followEnvelopes(double** buffers, int n) noexcept;
    void setQOf(fw::SmoothedFilter& f, double v) noexcept;
    double limitBellBandwidth(double octaves) const noexcept;
    double topFrequency() const noexcept;
    // In dynamic mode: value percent of the channel's random offset plus three
    // times its envelope peak; 0 otherwise.
    double dynamicShift(double value, int channel) const noexcept;
    bool isButterworthType() const noexcept;
    fw::SmoothedFilter& filterFor(int channel) noexcept;
    double tiltScale(int channel) const noexcept;
    void saturate(double** buffers, int n) const noexcept;

    int mSampleRate = kDefaultRate;
    int mChannels = kMaxChannels;
    bool mFrequencyDirty = true;
    bool mQDirty = true;
    bool mGainDirty = true;
    int mFrequency = 1000;
    int mOrder = 2;
    double mGainDb = 0.0;
    double mQ = 0.707;
    int mStereoMode = kStereo;
    int mType = kBellType;
    bool mEnabled = false;
    bool mSaturation = false;
    bool mDynamic = false;
    bool mBypass = false;
    bool mListen = false;
    double mDrive = 1.0;
    std::array<double, kMaxChannels> mRandomOffset{};
    std::array<double, kMaxChannels> mEnvelopePeak{};
    std::array<EnvelopeFollower, kMaxChannels> mFollower{};
    std::array<ChannelFilters, kMaxChannels> mFilters;
    std::mutex mBuildMutex;
};
