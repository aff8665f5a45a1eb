/*
 * Sets up the clipper, processes blocks and reads its meters. processBlock has a fast path only
 * for tanh without emphasis: it applies the gain to a chunk, tracks the peak, runs tanh over the
 * chunk at once, and then finds the smallest output-to-input ratio. Every other setting goes
 * through processSample one sample at a time. The meters keep accumulating until process resets
 * them.
 */
#include "engine/Clipper.h"

#include <array>

#include "engine/Decibels.h"
#include "engine/VectorMath.h"

void Clipper::setSampleRate(int sampleRate) noexcept
{
    // A non-positive rate keeps the previous shelf designs.
    if (sampleRate <= 0)
        return;
    // At 48000 Hz, for example, the corner is 4500 / 48000 = 0.09375.
    const double normalised = kEmphasisHz / static_cast<double>(sampleRate);
    mPreEmphasis.setHighShelf(normalised, kEmphasisDb, kEmphasisSlope);
    mDeEmphasis.setHighShelf(normalised, -kEmphasisDb, kEmphasisSlope);
}

void Clipper::setGain(double dB) noexcept
{
    mGain = DBToAmp(dB);
}

void Clipper::processBlock(double* x, int n) noexcept
{
    if (mClipFunc != kTanh || mEmphasisOn)
    {
        for (int i = 0; i < n; ++i)
            x[i] = processSample(x[i]);
        return;
    }
    constexpr int kChunk = 64;
    // Holds the samples before the curve, because tanh overwrites v in place.
    std::array<double, kChunk> in{};
    const double gain = mGain;
    double inputPeak = mInputPeak;
    double minGainRatio = mMinGainRatio;
    for (int done = 0; done < n; done += kChunk)
    {
        const int m = std::min(kChunk, n - done);
        double* v = x + done;
        for (int i = 0; i < m; ++i)
        {
            in[i] = v[i] * gain;
            inputPeak = std::max(inputPeak, std::fabs(in[i]));
            v[i] = in[i];
        }
        vectormath::tanh(v, m);
        for (int i = 0; i < m; ++i)
            if (in[i] != 0.0)
                minGainRatio = std::min(minGainRatio, std::fabs(v[i] / in[i]));
    }
    mInputPeak = inputPeak;
    mMinGainRatio = minGainRatio;
}

void Clipper::process(double** buffers, int n) noexcept
{
    mInputPeak = 0.0;
    mMinGainRatio = 1.0;
    if (mChannels <= 0 || n <= 0)
        return;
    for (int c = 0; c < mChannels; ++c)
        for (int i = 0; i < n; ++i)
            buffers[c][i] = processSample(buffers[c][i]);
}

double Clipper::getGainReductionDb() const noexcept
{
    return AmpToDB(mMinGainRatio);
}

double Clipper::getInputLevelDb() const noexcept
{
    return AmpToDB(mInputPeak);
}
