// The band chain: its new bands, running the enabled ones in series, and its
// index and rate handling.
#include "dormant/EqBandChain.h"

#include <gtest/gtest.h>

#include <vector>

#include "dormant/StereoBuffer.h"
#include "support/AllocationCounter.h"
#include "support/Signals.h"

namespace
{
constexpr int kRate = 44100;
} // namespace

// A new band is type 4 at 1000 Hz, Q 1 and 0 dB, disabled. Once enabled, it must be flat at 20 Hz,
// 1 kHz and 20 kHz.
TEST(EqBandChain, NewBandsAreDisabledFlatBells)
{
    EqBandChain chain(3);
    for (int i = 0; i < 3; ++i)
    {
        eqBand* band = chain.getBand(i);
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->getType(), 4);
        EXPECT_EQ(band->getFrequency(), 1000);
        EXPECT_EQ(band->getQ(), 1.0);
        EXPECT_EQ(band->getGain(), 0.0);
        EXPECT_FALSE(band->getEnabled());
        band->setEnabled(true);
        for (const double hz : {20.0, 1000.0, 20000.0})
            EXPECT_NEAR(band->getMagnitude(hz), 1.0, 1e-12);
    }
    // An index equal to the band count is out of range and gives null.
    EXPECT_EQ(chain.getBand(3), nullptr);
}

TEST(EqBandChain, RunsTheEnabledBandsInSeries)
{
    EqBandChain chain(3);
    for (int i = 0; i < 3; ++i)
    {
        chain.getBand(i)->setGain(6.0);
        chain.getBand(i)->setEnabled(i != 1);
    }
    // The disabled band is made a notch so that leaking it into the chain would be obvious at 1
    // kHz.
    chain.getBand(1)->setType(12); // a notch, but disabled
    StereoBuffer x(signals::sine(1000.0, kRate, 16384), signals::sine(1000.0, kRate, 16384));
    {
        AllocationCounter counter;
        x.run(chain, 512);
        EXPECT_EQ(counter.count(), 0u);
    }
    // Two enabled 6 dB bands in series add to 12 dB at their centre, measured on the settled
    // second half.
    EXPECT_NEAR(signals::db(signals::amplitudeAt(x.left, 1000.0, kRate, 8192, 16384)), 12.0, 0.01);
    EXPECT_NEAR(signals::db(signals::amplitudeAt(x.right, 1000.0, kRate, 8192, 16384)), 12.0, 0.01);
}

TEST(EqBandChain, RemovesAndFindsBandsByIndex)
{
    EqBandChain chain(3);
    chain.getBand(2)->setFrequency(3000);
    // Out-of-range removals must leave all three bands in place.
    chain.removeBand(-1);
    chain.removeBand(3);
    EXPECT_NE(chain.getBand(2), nullptr);
    EXPECT_EQ(chain.getBand(-1), nullptr);
    // Removing band 0 shifts the others down, so the 3000 Hz band moves from index 2 to 1.
    chain.removeBand(0);
    ASSERT_NE(chain.getBand(1), nullptr);
    EXPECT_EQ(chain.getBand(1)->getFrequency(), 3000);
    EXPECT_EQ(chain.getBand(2), nullptr);
    chain.clear();
    EXPECT_EQ(chain.getBand(0), nullptr);
    eqBand* added = chain.addBand();
    EXPECT_EQ(chain.getBand(0), added);
}

TEST(EqBandChain, GivesItsRateToEveryBand)
{
    EqBandChain chain(1);
    // The rate is set before addBand, so the added band must inherit it as band 0 does; both must
    // notch a 96 kHz tone.
    chain.setSampleRate(96000);
    chain.addBand();
    for (int i = 0; i < 2; ++i)
    {
        eqBand* band = chain.getBand(i);
        band->setType(12);
        band->setFrequency(5000);
        band->setEnabled(true);
        // A notch at 5 kHz on material at 96 kHz removes a 5 kHz tone.
        StereoBuffer x(signals::sine(5000.0, 96000, 16384), signals::sine(5000.0, 96000, 16384));
        x.run(*band, 512);
        EXPECT_LT(signals::amplitudeAt(x.left, 5000.0, 96000, 8192, 16384), 1e-3) << i;
    }
}
