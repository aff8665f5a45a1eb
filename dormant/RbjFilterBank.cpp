#include "dormant/RbjFilterBank.h"

#include <algorithm>
#include <cmath>

namespace
{
// Makes the type's two filters when they are missing, designs the first (when a design is
// possible) and gives the second its coefficients; both keep their history.
template <class Filter>
void build(std::unique_ptr<RBJ::BiquadFilter>& first, std::unique_ptr<RBJ::BiquadFilter>& second,
           const std::optional<RbjFilterBank::Design>& design)
{
    if (!first)
        first = std::make_unique<Filter>();
    if (!second)
        second = std::make_unique<Filter>();
    if (!design)
        return;
    static_cast<Filter&>(*first).design(design->sampleRate, design->frequency, design->gainDb, design->q);
    second->copyCoefficientsFrom(*first);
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
    const auto design = currentDesignLocked();
    auto& first = mFilters[static_cast<std::size_t>(mType)];
    auto& second = mFilters[static_cast<std::size_t>(mType + 1)];
    switch (mType)
    {
    case kLowPass:
        build<RBJ::LowPass>(first, second, design);
        break;
    case kHighPass:
        build<RBJ::HighPass>(first, second, design);
        break;
    case kPeakingEQ:
        build<RBJ::PeakingEQ>(first, second, design);
        break;
    case kLowShelf:
        build<RBJ::LowShelf>(first, second, design);
        break;
    case kHighShelf:
        build<RBJ::HighShelf>(first, second, design);
        break;
    default:
        build<RBJ::BandPass>(first, second, design);
        break;
    }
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
    field = value;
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
            filter->process(buffers[c], n);
}
