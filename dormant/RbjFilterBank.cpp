#include "dormant/RbjFilterBank.h"

#include <algorithm>
#include <cmath>

#include "framework/dsp/SampleGuard.h"

namespace
{
// The coefficients of a design, made by a filter of the type's class.
template <class Filter>
void designWith(const RbjFilterBank::Design& design, RBJ::BiquadFilter& into) noexcept
{
    Filter filter;
    filter.design(design.sampleRate, design.frequency, design.gainDb, design.q);
    into.copyCoefficientsFrom(filter);
}

template <class Filter>
void make(std::unique_ptr<RBJ::BiquadFilter>& first, std::unique_ptr<RBJ::BiquadFilter>& second)
{
    if (!first)
        first = std::make_unique<Filter>();
    if (!second)
        second = std::make_unique<Filter>();
}

bool finiteCoefficients(const RBJ::BiquadFilter& f) noexcept
{
    return std::isfinite(f.b0) && std::isfinite(f.b1) && std::isfinite(f.b2) && std::isfinite(f.a1) &&
           std::isfinite(f.a2);
}
} // namespace

RbjFilterBank::RbjFilterBank()
{
    const std::lock_guard lock(mMutex);
    rebuildLocked();
}

bool RbjFilterBank::namesFilter(int type) noexcept
{
    return type >= kLowPass && type <= kBandPass && type % 2 == 0;
}

void RbjFilterBank::rebuildLocked()
{
    if (!mDirty)
        return;
    mDirty = false;
    if (!namesFilter(mType))
        return;
    // The type's two filters are made when missing; both keep their history.
    auto& first = mFilters[static_cast<std::size_t>(mType)];
    auto& second = mFilters[static_cast<std::size_t>(mType + 1)];
    switch (mType)
    {
    case kLowPass:
        make<RBJ::LowPass>(first, second);
        break;
    case kHighPass:
        make<RBJ::HighPass>(first, second);
        break;
    case kPeakingEQ:
        make<RBJ::PeakingEQ>(first, second);
        break;
    case kLowShelf:
        make<RBJ::LowShelf>(first, second);
        break;
    case kHighShelf:
        make<RBJ::HighShelf>(first, second);
        break;
    default:
        make<RBJ::BandPass>(first, second);
        break;
    }
    RBJ::BiquadFilter coefficients;
    if (designLocked(coefficients))
    {
        first->copyCoefficientsFrom(coefficients);
        second->copyCoefficientsFrom(coefficients);
    }
}

bool RbjFilterBank::designLocked(RBJ::BiquadFilter& into) const noexcept
{
    const auto design = currentDesignLocked();
    if (!namesFilter(mType) || !design)
        return false;
    switch (mType)
    {
    case kLowPass:
        designWith<RBJ::LowPass>(*design, into);
        break;
    case kHighPass:
        designWith<RBJ::HighPass>(*design, into);
        break;
    case kPeakingEQ:
        designWith<RBJ::PeakingEQ>(*design, into);
        break;
    case kLowShelf:
        designWith<RBJ::LowShelf>(*design, into);
        break;
    case kHighShelf:
        designWith<RBJ::HighShelf>(*design, into);
        break;
    default:
        designWith<RBJ::BandPass>(*design, into);
        break;
    }
    // The largest gain of a peaking or shelving design is 10^(gain/20): beyond about
    // 6,000 dB it overflows although the coefficients may still be finite.
    const bool usesGain = mType == kPeakingEQ || mType == kLowShelf || mType == kHighShelf;
    return finiteCoefficients(into) && (!usesGain || std::isfinite(std::pow(10.0, design->gainDb / 20.0)));
}

bool RbjFilterBank::designFiniteOrNoneLocked() const noexcept
{
    RBJ::BiquadFilter coefficients;
    return designLocked(coefficients) || !namesFilter(mType) || !currentDesignLocked();
}

std::optional<RbjFilterBank::Design> RbjFilterBank::currentDesignLocked() const
{
    // Below this rate no frequency lies between the limits.
    if (mSampleRate < kMinDesignRate)
        return std::nullopt;
    const double rate = mSampleRate;
    return Design{rate, std::clamp(static_cast<double>(mFrequency), kMinFrequencyHz, rate / 2.0 - kNyquistMarginHz),
                  mGainDb, std::max(mQ, kMinQ)};
}

// ---- Settings ----------------------------------------------------------------------------------

namespace
{
bool differsEnough(double stored, double value) noexcept
{
    return std::isfinite(value) && std::abs(value - stored) > RbjFilterBank::kRedesignThreshold;
}
bool differs(int stored, int value) noexcept { return value != stored; }
} // namespace

template <class T>
void RbjFilterBank::redesignWith(T& field, T value, bool (*changes)(T, T) noexcept)
{
    const std::lock_guard lock(mMutex);
    if (!changes(field, value))
        return;
    // A value that gives the selected type no finite design is refused: the last good
    // design stays, and the value is not stored.
    const T previous = field;
    field = value;
    if (!designFiniteOrNoneLocked())
    {
        field = previous;
        return;
    }
    mDirty = true;
    rebuildLocked();
}

template <class T>
T RbjFilterBank::read(const T& field) const
{
    const std::lock_guard lock(mMutex);
    return field;
}

template <class T>
void RbjFilterBank::write(T& field, T value)
{
    const std::lock_guard lock(mMutex);
    field = value;
}

void RbjFilterBank::setType(int type) { redesignWith(mType, type, differs); }
void RbjFilterBank::setSampleRate(int sampleRate) { redesignWith(mSampleRate, sampleRate, differs); }
void RbjFilterBank::setFrequency(int hz) { redesignWith(mFrequency, hz, differs); }
void RbjFilterBank::setGain(double gainDb) { redesignWith(mGainDb, gainDb, differsEnough); }
void RbjFilterBank::setQ(double q) { redesignWith(mQ, q, differsEnough); }
int RbjFilterBank::getType() const { return read(mType); }
int RbjFilterBank::getFrequency() const { return read(mFrequency); }
double RbjFilterBank::getGain() const { return read(mGainDb); }
double RbjFilterBank::getQ() const { return read(mQ); }

void RbjFilterBank::setEnabled(bool enabled) { write(mEnabled, enabled); }
bool RbjFilterBank::isEnabled() const { return read(mEnabled); }
void RbjFilterBank::setBypassed(bool bypassed) { write(mBypassed, bypassed); }
bool RbjFilterBank::isBypassed() const { return read(mBypassed); }
void RbjFilterBank::setChannels(int n) { write(mChannels, std::min(n, kMaxChannels)); }
int RbjFilterBank::getChannels() const { return read(mChannels); }
void RbjFilterBank::markDirty() { write(mDirty, true); }

// ---- Processing --------------------------------------------------------------------------------

void RbjFilterBank::process(double** buffers, int n)
{
    const std::lock_guard lock(mMutex);
    if (!mEnabled || mBypassed)
        return;
    rebuildLocked();
    // Any other code would read past the filters or run one type's filter in another's place.
    if (!namesFilter(mType))
        return;
    for (int c = 0; c < mChannels; ++c)
        if (auto& filter = mFilters[static_cast<std::size_t>(mType + c)])
        {
            // What the history would keep: a sample that is not finite or beyond any audio.
            fw::SampleGuard::admitInPlace(buffers[c], static_cast<std::size_t>(std::max(n, 0)));
            filter->process(buffers[c], n);
            // Only a design of absurd gain (a Q of 1e300) overflows the history; it starts
            // again from silence rather than stay broken.
            if (!std::isfinite(filter->y1) || !std::isfinite(filter->y2))
                filter->x1 = filter->x2 = filter->y1 = filter->y2 = 0.0;
        }
}
