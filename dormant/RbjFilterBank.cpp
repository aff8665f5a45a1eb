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
bool differs(double stored, double value) noexcept
{
    return std::isfinite(value) && std::abs(value - stored) > RbjFilterBank::kRedesignThreshold;
}
} // namespace

void RbjFilterBank::setType(int type)
{
    const std::lock_guard lock(mMutex);
    if (type == mType)
        return;
    mType = type;
    mDirty = true;
    rebuildLocked();
}

void RbjFilterBank::setSampleRate(int sampleRate)
{
    const std::lock_guard lock(mMutex);
    if (sampleRate == mSampleRate)
        return;
    mSampleRate = sampleRate;
    mDirty = true;
    rebuildLocked();
}

void RbjFilterBank::setFrequency(int hz)
{
    const std::lock_guard lock(mMutex);
    if (hz == mFrequency)
        return;
    mFrequency = hz;
    mDirty = true;
    rebuildLocked();
}

void RbjFilterBank::setGain(double gainDb)
{
    const std::lock_guard lock(mMutex);
    if (!differs(mGainDb, gainDb))
        return;
    mGainDb = gainDb;
    mDirty = true;
    rebuildLocked();
}

void RbjFilterBank::setQ(double q)
{
    const std::lock_guard lock(mMutex);
    if (!differs(mQ, q))
        return;
    mQ = q;
    mDirty = true;
    rebuildLocked();
}

int RbjFilterBank::getType() const
{
    const std::lock_guard lock(mMutex);
    return mType;
}

int RbjFilterBank::getFrequency() const
{
    const std::lock_guard lock(mMutex);
    return mFrequency;
}

double RbjFilterBank::getGain() const
{
    const std::lock_guard lock(mMutex);
    return mGainDb;
}

double RbjFilterBank::getQ() const
{
    const std::lock_guard lock(mMutex);
    return mQ;
}

void RbjFilterBank::setEnabled(bool enabled)
{
    const std::lock_guard lock(mMutex);
    mEnabled = enabled;
}

bool RbjFilterBank::isEnabled() const
{
    const std::lock_guard lock(mMutex);
    return mEnabled;
}

void RbjFilterBank::setBypassed(bool bypassed)
{
    const std::lock_guard lock(mMutex);
    mBypassed = bypassed;
}

bool RbjFilterBank::isBypassed() const
{
    const std::lock_guard lock(mMutex);
    return mBypassed;
}

void RbjFilterBank::setChannels(int n)
{
    const std::lock_guard lock(mMutex);
    mChannels = std::min(n, kMaxChannels);
}

int RbjFilterBank::getChannels() const
{
    const std::lock_guard lock(mMutex);
    return mChannels;
}

void RbjFilterBank::markDirty()
{
    const std::lock_guard lock(mMutex);
    mDirty = true;
}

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
