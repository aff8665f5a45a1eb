#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <optional>

#include "dormant/RbjBiquadFilter.h"

// A two-channel equaliser section of one selectable RBJ filter type. Setters redesign at
// once; process redesigns only after markDirty. Filters are made the first time their
// type is selected and kept, with their history, until the bank goes. The mutex makes
// setters on one thread and process on another safe.
class RbjFilterBank
{
public:
    // Type codes: the index of the type's channel-0 filter; code + 1 is its channel-1 filter.
    static constexpr int kLowPass = 0;
    static constexpr int kHighPass = 2;
    static constexpr int kPeakingEQ = 4;
    static constexpr int kLowShelf = 6;
    static constexpr int kHighShelf = 8;
    static constexpr int kBandPass = 10;
    static constexpr int kMaxChannels = 2;
    static constexpr int kFilterSlots = 12;

    // Changes of gain and Q up to this size are not worth a redesign.
    static constexpr double kRedesignThreshold = 0.001;
    // Limits of a design: frequencies from kMinFrequencyHz to kNyquistMarginHz below half
    // the rate, Q from kMinQ. No design is made at a rate below kMinDesignRate.
    static constexpr double kMinFrequencyHz = 1.0;
    static constexpr double kNyquistMarginHz = 1.0;
    static constexpr double kMinQ = 0.01;
    static constexpr int kMinDesignRate = 4;

    RbjFilterBank();

    RbjFilterBank(const RbjFilterBank&) = delete;
    RbjFilterBank& operator=(const RbjFilterBank&) = delete;

    void setType(int type);
    void setSampleRate(int sampleRate);
    void setFrequency(int hz);
    // Gains and Q that are not finite are refused; so is any setting that would give the
    // selected type a design that is not finite (coefficients, or a largest gain of
    // 10^(gain/20) that overflows: some 6,000 dB), which keeps the last good one.
    void setGain(double gainDb);
    void setQ(double q);
    int getType() const;
    int getFrequency() const;
    double getGain() const;
    double getQ() const;

    void setEnabled(bool enabled);
    bool isEnabled() const;
    void setBypassed(bool bypassed);
    bool isBypassed() const;
    // At most kMaxChannels.
    void setChannels(int n);
    int getChannels() const;
    void markDirty();

    // Filters buffers[0 .. channels - 1], n samples each, in place; only while enabled and
    // not bypassed, and only for a type code that names a filter. A sample that is not
    // finite or is beyond any audio (fw::SampleGuard) enters as 0. Allocates nothing.
    void process(double** buffers, int n);

    // What a design is made from, once the limits are applied.
    struct Design
    {
        double sampleRate;
        double frequency;
        double gainDb;
        double q;
    };

private:
    static bool namesFilter(int type) noexcept;
    // With mMutex held: a redesign when dirty, and the design the settings give (none
    // at a rate too low for one).
    void rebuildLocked();
    std::optional<Design> currentDesignLocked() const;
    // With mMutex held: the coefficients of the selected type's design; false when there
    // is none, or when its coefficients or its largest gain are not finite.
    bool designLocked(RBJ::BiquadFilter& into) const noexcept;
    bool designFiniteOrNoneLocked() const noexcept;
    // A setting that shapes the design: stored and redesigned when `changes` says so.
    template <class T>
    void redesignWith(T& field, T value, bool (*changes)(T stored, T value) noexcept);
    template <class T>
    T read(const T& field) const;
    template <class T>
    void write(T& field, T value);

    mutable std::mutex mMutex;
    // Everything below is guarded by mMutex.
    int mSampleRate = 44100;
    int mChannels = kMaxChannels;
    int mFrequency = 1000;
    double mGainDb = 0.0;
    double mQ = 0.707;
    int mType = kPeakingEQ;
    bool mEnabled = false;
    bool mBypassed = false;
    bool mDirty = true;
    std::array<std::unique_ptr<RBJ::BiquadFilter>, kFilterSlots> mFilters;
};
