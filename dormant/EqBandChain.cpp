/*
 * Keeps an ordered vector of owned bands that process runs one after another over the same
 * buffers, skipping disabled ones. Each new band starts disabled at the chain's stored rate, so
 * bands added after setSampleRate match the existing ones.
 */
#include "dormant/EqBandChain.h"

namespace
{
constexpr double kNewBandQ = 1.0;
constexpr int kNewBandFrequency = 1000;
} // namespace

EqBandChain::EqBandChain(int n)
{
    for (int i = 0; i < n; ++i)
        addBand();
}

eqBand* EqBandChain::addBand()
{
    auto band = std::make_unique<eqBand>();
    band->setSampleRate(mSampleRate);
    band->setType(eqBand::kBellType);
    band->setEnabled(false);
    band->setQ(kNewBandQ);
    band->setFrequency(kNewBandFrequency);
    band->setGain(0.0);
    mBands.push_back(std::move(band));
    // The pointer stays valid while the band is in the chain; removeBand or clear destroys the
    // band.
    return mBands.back().get();
}

void EqBandChain::removeBand(int index)
{
    if (index >= 0 && index < static_cast<int>(mBands.size()))
        mBands.erase(mBands.begin() + index);
}

void EqBandChain::clear() { mBands.clear(); }

eqBand* EqBandChain::getBand(int index) noexcept
{
    if (index < 0 || index >= static_cast<int>(mBands.size()))
        return nullptr;
    return mBands[static_cast<std::size_t>(index)].get();
}

void EqBandChain::setSampleRate(int sr)
{
    mSampleRate = sr;
    for (auto& band : mBands)
        band->setSampleRate(sr);
}

void EqBandChain::process(double** buffers, int n) noexcept
{
    for (auto& band : mBands)
        if (band->getEnabled())
            band->process(buffers, n);
}
