#pragma once

#include <memory>
#include <vector>

#include "dormant/eqBand.h"

// An ordered list of owned bands, run in series; disabled bands are skipped.
class EqBandChain
{
public:
    // n bands as addBand makes them.
    explicit EqBandChain(int n);

    // A new disabled bell at 1000 Hz, 0 dB, q 1, at the chain's rate, appended.
    eqBand* addBand();
    // Does nothing for an index out of range.
    void removeBand(int index);
    void clear();
    // The band at index, or nullptr out of range.
    eqBand* getBand(int index) noexcept;

    void setSampleRate(int sr);
    void process(double** buffers, int n) noexcept;

private:
    std::vector<std::unique_ptr<eqBand>> mBands;
    int mSampleRate = eqBand::kDefaultRate;
};
