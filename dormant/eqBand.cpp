/*
 * Runs one equaliser band. Each channel has a main and a listen smoothed filter for every type,
 * built when the band is constructed or the rate changes. Frequency, Q and gain reach the active
 * type's filters through the apply functions, either at once from a setter or later through the
 * dirty flags that applyDirty clears. process admits the samples and applies pending values. In
 * dynamic mode it then follows the envelopes and reapplies, filters each channel or the mid/side
 * pair through filterFor, and can saturate. One process-wide mutex serialises the applying for all
 * bands, and each band's build mutex keeps process out of a rebuild.
 */
#include "dormant/eqBand.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "framework/dsp/SampleGuard.h"

namespace
{
using fw::FilterDesign;
using fw::FilterParam;

// One entry per type, indexed by the type number that setType stores.
struct TypeDesigns
{
    FilterDesign main;
    FilterDesign listen;
};

// The design that processes each type and the one that replaces it in listen mode.
constexpr std::array<TypeDesigns, eqBand::kTypeCount> kTypes = {{
    {FilterDesign::RbjLowPass, FilterDesign::RbjHighPass},
    {FilterDesign::ButterworthLowPass, FilterDesign::ButterworthHighPass},
    {FilterDesign::RbjHighPass, FilterDesign::RbjLowPass},
    {FilterDesign::ButterworthHighPass, FilterDesign::ButterworthLowPass},
    {FilterDesign::RbjBandShelf, FilterDesign::RbjBandPass2},
    {FilterDesign::ButterworthBandShelf, FilterDesign::ButterworthBandPass},
    {FilterDesign::RbjLowShelf, FilterDesign::RbjLowPass},
    {FilterDesign::ButterworthLowShelf, FilterDesign::ButterworthLowPass},
    {FilterDesign::RbjHighShelf, FilterDesign::RbjHighPass},
    {FilterDesign::ButterworthHighShelf, FilterDesign::ButterworthHighPass},
    {FilterDesign::RbjBandPass2, FilterDesign::RbjBandStop},
    {FilterDesign::ButterworthBandPass, FilterDesign::ButterworthBandPass},
    {FilterDesign::RbjBandStop, FilterDesign::RbjBandPass2},
    {FilterDesign::RbjAllPass, FilterDesign::RbjAllPass},
    // Tilt: a high shelf; its listen slot goes unused, the tilt listens through its own pair.
    {FilterDesign::RbjHighShelf, FilterDesign::RbjHighPass},
}};

// Handed to setup as a sample count: floor(0.1 * 44100) = 4410 samples.
constexpr double kTransitionSeconds = 0.1; // parameter glides
constexpr double kBuildOrder = 8.0;        // Butterworth designs as built, before the band's order
constexpr int kStartOrder = 2;
// Each channel's random offset is drawn in [0, 5] by buildFilters.
constexpr double kRandomOffsetMax = 5.0;
constexpr double kEnvelopeWeight = 3.0;
constexpr double kPercent = 100.0;
constexpr int kOnePoleCurve = 1;
constexpr double kMinQ = 0.1;
constexpr double kMaxQ = 8.0;
constexpr double kBandPassQFactor = 3.0;
constexpr double kMinFrequency = 20.0;
constexpr int kMaxFrequency = 20000;
constexpr double kMinBandwidthOctaves = 1e-6;
constexpr double kLowestEdgeHz = 1.0;
constexpr double kTiltFrequency = 700.0;
constexpr double kTiltQ = 0.7;
constexpr double kLn10Over20 = 0.1151292546497; // dB to natural log of amplitude
// Saturation: transparent for small signals, about 18 dB of headroom before tanh bends.
constexpr double kSaturationIn = 0.125893;
constexpr double kSaturationOut = 7.94325339772664; // 1 / kSaturationIn
// Below this drive the saturation is its own limit, the sample unchanged.
constexpr double kSmallestDrive = 1e-9;

// Guards the application of frequency, Q and gain, for every band of the process.
std::mutex& bandMutex()
{
    // A function-local static, so every eqBand in the process shares this one mutex, constructed
    // on first use.
    static std::mutex m;
    return m;
}

// Bandwidth in octaves of a second-order band with quality k (centre over the
// width between its -3 dB points): log2(1 + 1/2k^2 + sqrt((1 + 1/2k^2)^2 - 1)),
// written in the equivalent form that stays accurate for large k.
double octavesForQ(double k) noexcept { return 2.0 / std::numbers::ln2 * std::asinh(1.0 / (2.0 * k)); }

// A type counts as having a q control if its design takes any of these four; getQ and process both
// decide by this.
bool hasQControl(FilterDesign d) noexcept
{
    return fw::designHas(d, FilterParam::Q) || fw::designHas(d, FilterParam::Bandwidth) ||
           fw::designHas(d, FilterParam::BandwidthHz) || fw::designHas(d, FilterParam::Slope);
}
} // namespace

eqBand::eqBand()
{
    std::lock_guard build(mBuildMutex);
    buildFilters();
}

void eqBand::buildFilters()
{
    // The rate is the current mSampleRate, which is 44100 at construction.
    const double rate = mSampleRate;
    const int transition = static_cast<int>(std::floor(kTransitionSeconds * rate));
    for (int c = 0; c < kMaxChannels; ++c)
    {
        ChannelFilters& ch = mFilters[c];
        for (int t = 0; t < kTypeCount; ++t)
        {
            ch.main[t].setup(kTypes[t].main, rate, transition);
            // Every main and listen filter starts at order 8. giveOrder below lowers only the main
            // ones to 2, and listen filters keep 8 until applyQ sets an order for a Butterworth
            // type.
            ch.main[t].setParam(FilterParam::Order, kBuildOrder);
            ch.listen[t].setup(kTypes[t].listen, rate, transition);
            ch.listen[t].setParam(FilterParam::Order, kBuildOrder);
        }
        ch.tiltListenHigh.setup(FilterDesign::RbjHighPass, rate, transition);
        ch.tiltListenLow.setup(FilterDesign::RbjLowPass, rate, transition);
        for (fw::SmoothedFilter* f : {&ch.tiltListenHigh, &ch.tiltListenLow})
        {
            f->setParam(FilterParam::Frequency, kTiltFrequency);
            f->setParam(FilterParam::Q, kTiltQ);
        }
        // std::rand() / (RAND_MAX / 5) lies in [0, 5]. It draws from the library's global
        // sequence, so each band and channel takes the next value.
        mRandomOffset[c] = std::rand() / (RAND_MAX / kRandomOffsetMax);
    }
    giveOrder(kStartOrder);
    // The new filters hold none of the band's values until the next applyDirty pushes them.
    mFrequencyDirty = mQDirty = mGainDirty = true;
}

void eqBand::giveOrder(int order) noexcept
{
    mOrder = order;
    for (ChannelFilters& ch : mFilters)
        for (fw::SmoothedFilter& f : ch.main)
            f.setParam(FilterParam::Order, order);
}

void eqBand::setSampleRate(int sr)
{
    // The build mutex is taken before bandMutex. The apply functions take only bandMutex, so they
    // can run inside this block without a deadlock.
    std::lock_guard build(mBuildMutex);
    {
        std::lock_guard apply(bandMutex());
        // The filters fall back to 44100 for a rate of 0 or less, but the followers get 0.
        // applyFrequency then gives them zero coefficients.
        mSampleRate = sr > 0 ? sr : kDefaultRate;
        buildFilters();
        // A negative rate would make the followers' coefficients grow without bound.
        for (EnvelopeFollower& e : mFollower)
            e.rate = std::max(sr, 0);
        // Old peaks would otherwise shift the rebuilt filters.
        mEnvelopePeak.fill(0.0);
        // Only marks all three values dirty again; mType is always in range here.
        setType(mType);
    }
}

void eqBand::setType(int type) noexcept
{
    if (type < 0 || type >= kTypeCount)
        return;
    mType = type;
    mFrequencyDirty = mQDirty = mGainDirty = true;
}

void eqBand::setFrequency(int hz) noexcept
{
    // An equal value costs nothing. Any other value is applied at once under bandMutex.
    if (hz == mFrequency)
        return;
    mFrequency = hz;
    mFrequencyDirty = true;
    applyFrequency();
}

void eqBand::setQ(double q) noexcept
{
    if (q == mQ) // never for a NaN, which is stored and then refused by the designs
        return;
    mQ = q;
    mQDirty = true;
    applyQ();
}

void eqBand::setGain(double dB) noexcept
{
    // The gain is only marked dirty, so it reaches the filters at the next process or
    // getMagnitude.
    if (dB == mGainDb)
        return;
    mGainDb = dB;
    mGainDirty = true;
}

void eqBand::setOrder(int order) noexcept
{
    {
        std::lock_guard apply(bandMutex());
        giveOrder(order);
    }
    // For a Butterworth type the reapplied Q then sets the order again, as round(q), over the one
    // given here.
    mFrequencyDirty = mQDirty = mGainDirty = true;
}

void eqBand::setListen(bool listen) noexcept
{
    mListen = listen;
    // applyFrequency sets a listen filter's frequency only while listening, so switching listen on
    // needs a full push.
    mFrequencyDirty = mQDirty = mGainDirty = true;
    applyQ();
    applyFrequency();
    applyGain();
}

void eqBand::setStereoMode(int mode) noexcept
{
    if (mode >= kStereo && mode <= kSideOnly)
        mStereoMode = mode;
}

void eqBand::setDrive(double drive) noexcept
{
    if (std::isfinite(drive))
        mDrive = drive;
}

void eqBand::setChannels(int channels) noexcept { mChannels = std::clamp(channels, 1, kMaxChannels); }

double eqBand::getGain() const noexcept
{
    return fw::designHas(kTypes[mType].main, FilterParam::Gain) ? mGainDb : kNoControl;
}

double eqBand::getQ() const noexcept { return hasQControl(kTypes[mType].main) ? mQ : kNoControl; }

// Integer half-rate: 44100 gives min(22049, 20000) = 20000, and 32000 gives 15999.
double eqBand::topFrequency() const noexcept { return std::min(mSampleRate / 2 - 1, kMaxFrequency); }

double eqBand::dynamicShift(double value, int channel) const noexcept
{
    if (!mDynamic)
        return 0.0;
    // For a 1000 Hz band with offset 2 and peak 0.1: 1000 / 100 * (2 + 0.3) = 23 Hz.
    return value / kPercent * (mRandomOffset[channel] + kEnvelopeWeight * mEnvelopePeak[channel]);
}

bool eqBand::isButterworthType() const noexcept { return fw::isButterworth(kTypes[mType].main); }

void eqBand::applyFrequency() noexcept
{
    std::lock_guard apply(bandMutex());
    // The tilt pivots at 700 Hz whatever the frequency control says, though the dynamic shift
    // still scales with mFrequency.
    const double f0 = mType == kTiltType ? kTiltFrequency : mFrequency;

    // The followers are timed to one period of the band's frequency.
    const double ms = 1.0 / std::max(1.0, f0);
    for (EnvelopeFollower& e : mFollower)
    {
        const double rate = e.rate;
        // A follower with a rate below 1 gets zero coefficients and keeps its old steps.
        e.attackCoeff = e.releaseCoeff = e.rate >= 1 ? std::exp(-1.0 / (rate * ms / 1000.0)) : 0.0;
        if (e.rate >= 1)
            e.attackStep = e.releaseStep = 1.0 / (rate * ms * 0.001);
        e.curve = kOnePoleCurve;
    }

    for (int c = 0; c < kMaxChannels; ++c)
    {
        // Clamped to 20 Hz .. topFrequency: 1000 + 23 gives 1023 Hz, and a shift below 20 stops at
        // 20.
        const double f = std::min(std::max(kMinFrequency, f0 + dynamicShift(mFrequency, c)), topFrequency());
        ChannelFilters& ch = mFilters[c];
        ch.main[mType].setParam(FilterParam::Frequency, f);
        // The tilt listens through its own pair, so both members follow the frequency.
        if (mListen && mType == kTiltType)
        {
            ch.tiltListenHigh.setParam(FilterParam::Frequency, f);
            ch.tiltListenLow.setParam(FilterParam::Frequency, f);
        }
        else if (mListen)
            ch.listen[mType].setParam(FilterParam::Frequency, f);
    }
    mFrequencyDirty = false;
}

// Example: fc 15000 Hz at 44100, bw 1.9 octaves. m = 2^0.95 = 1.93, and the upper edge, about
// 28950 Hz, passes the 20000 Hz top. bw becomes 2 * log2(20000 / 15000) = 0.83 octaves.
double eqBand::limitBellBandwidth(double bw) const noexcept
{
    // Keeps the bell's edges, centre / m and centre x m, inside 1 Hz .. the top.
    const double top = topFrequency();
    const double fc = std::min(static_cast<double>(mFrequency), top);
    const double m = std::exp2(bw / 2.0);
    const double f1 = std::max(fc, kLowestEdgeHz);
    // The lower edge is checked only for a centre above 1 Hz.
    if (fc > kLowestEdgeHz && f1 / m < kLowestEdgeHz)
        bw = std::min(bw, 2.0 * std::log2(f1));
    if (f1 < top && top < m * f1)
        bw = std::min(bw, 2.0 * std::log2(top / f1));
    return std::max(bw, kMinBandwidthOctaves);
}

void eqBand::setQOf(fw::SmoothedFilter& f, double v) noexcept
{
    // Uses the first of these controls that the filter takes. BandwidthHz receives the band's
    // frequency rather than v.
    if (f.has(FilterParam::Q))
        f.setParam(FilterParam::Q, v);
    else if (f.has(FilterParam::Bandwidth))
    {
        const double k = f.design() == FilterDesign::RbjBandPass2 ? kBandPassQFactor * v : v;
        double bw = octavesForQ(k);
        if (mType == kBellType)
            bw = limitBellBandwidth(bw);
        f.setParam(FilterParam::Bandwidth, bw);
    }
    else if (f.has(FilterParam::BandwidthHz))
        f.setParam(FilterParam::BandwidthHz, mFrequency);
    else if (f.has(FilterParam::Slope))
        f.setParam(FilterParam::Slope, v);
}

void eqBand::applyQ() noexcept
{
    std::lock_guard apply(bandMutex());
    for (int c = 0; c < kMaxChannels; ++c)
    {
        // The tilt's Q is fixed at 0.7 and is never shifted.
        const double q = mType == kTiltType ? kTiltQ : mQ + dynamicShift(mQ, c);
        const double v = std::clamp(q, kMinQ, kMaxQ); // a NaN stays NaN, and the designs ignore it
        ChannelFilters& ch = mFilters[c];
        setQOf(ch.main[mType], v);
        setQOf(ch.listen[mType], v);
        if (isButterworthType() && std::isfinite(v))
        {
            // A Butterworth type reads q as its order: 0.707 rounds to 1, and 2.6 to 3.
            const double order = std::max(1.0, std::round(v));
            ch.main[mType].setParam(FilterParam::Order, order);
            ch.listen[mType].setParam(FilterParam::Order, order);
        }
    }
    mQDirty = false;
}

void eqBand::applyGain() noexcept
{
    std::lock_guard apply(bandMutex());
    for (int c = 0; c < kMaxChannels; ++c)
    {
        double g = mGainDb + dynamicShift(mGainDb, c);
        if (mType == kTiltType)
            g *= 2.0;
        mFilters[c].main[mType].setParam(FilterParam::Gain, g);
        mFilters[c].listen[mType].setParam(FilterParam::Gain, g);
    }
    mGainDirty = false;
}

void eqBand::applyDirty() noexcept
{
    if (mQDirty)
        applyQ();
    if (mFrequencyDirty)
        applyFrequency();
    if (mGainDirty)
        applyGain();
}

fw::SmoothedFilter& eqBand::filterFor(int channel) noexcept
{
    ChannelFilters& ch = mFilters[channel];
    if (!mListen)
        return ch.main[mType];
    if (mType == kTiltType)
        return ch.main[kTiltType].param(FilterParam::Gain) > 0.0 ? ch.tiltListenHigh : ch.tiltListenLow;
    return ch.listen[mType];
}

// The tilt's shelf carries twice the gain; scaling by half of it (in dB) centres
// the tilt on 700 Hz.
double eqBand::tiltScale(int channel) const noexcept
{
    // Example: a 6 dB tilt stores 12 dB, and exp(12 * -0.5 * 0.11513) = 0.501, about -6 dB. The
    // result is -6 dB below 700 Hz and +6 dB above.
    return std::exp(mFilters[channel].main[kTiltType].param(FilterParam::Gain) * -0.5 * kLn10Over20);
}

double eqBand::getMagnitude(double hz) noexcept
{
    if (mBypass || !mEnabled)
        return 1.0;
    applyDirty();
    // Normalised to the rate: 1000 Hz at 44100 gives 0.02268.
    const double f = std::min(std::max(hz, kLowestEdgeHz), topFrequency()) / mSampleRate;
    double magnitude = std::abs(filterFor(0).response(f));
    if (mType == kTiltType && !mListen)
        magnitude *= tiltScale(0);
    return magnitude;
}

void eqBand::reset() noexcept
{
    for (ChannelFilters& ch : mFilters)
        ch.main[mType].reset();
}

void eqBand::followEnvelopes(double** buffers, int n) noexcept
{
    // Copies in registers; with two channels their independent chains interleave.
    std::array<EnvelopeFollower, kMaxChannels> e = mFollower;
    std::array<double, kMaxChannels> peak = mEnvelopePeak;
    if (mChannels == 2)
        for (int i = 0; i < n; ++i)
        {
            e[0].follow(std::fabs(buffers[0][i]));
            e[1].follow(std::fabs(buffers[1][i]));
            peak[0] = std::max(peak[0], e[0].value);
            peak[1] = std::max(peak[1], e[1].value);
        }
    else
        for (int i = 0; i < n; ++i)
        {
            e[0].follow(std::fabs(buffers[0][i]));
            peak[0] = std::max(peak[0], e[0].value);
        }
    mFollower = e;
    mEnvelopePeak = peak;
}

void eqBand::saturate(double** buffers, int n) const noexcept
{
    if (std::fabs(mDrive) < kSmallestDrive)
        return;
    // in * out = 0.125893 * 7.943 = 1, so small samples pass nearly unchanged. At drive 1, a
    // sample of 1.0 becomes tanh(0.1259) * 7.943 = 0.9945.
    const double in = kSaturationIn * mDrive;
    const double out = kSaturationOut / mDrive;
    for (int c = 0; c < mChannels; ++c)
        for (int i = 0; i < n; ++i)
            buffers[c][i] = std::tanh(buffers[c][i] * in) * out;
}

void eqBand::process(double** buffers, int n) noexcept
{
    // A null buffer array or an empty block leaves the samples as they are.
    if (mBypass || !mEnabled || buffers == nullptr || n <= 0)
        return;
    // While setSampleRate rebuilds the filters this block passes unfiltered.
    std::unique_lock build(mBuildMutex, std::try_to_lock);
    if (!build.owns_lock())
        return;

    // Before the followers and the filters, which would keep it.
    for (int c = 0; c < mChannels; ++c)
        fw::SampleGuard::admitInPlace(buffers[c], static_cast<std::size_t>(n));

    // Pending setter values reach the filters before this block's samples.
    applyDirty();
    if (mDynamic)
    {
        // The block's envelope peak moves the band once per block.
        followEnvelopes(buffers, n);
        const FilterDesign main = kTypes[mType].main;
        if (fw::designHas(main, FilterParam::Gain))
            applyGain();
        // Gain and Q are reapplied only for a type that has them. Frequency is always reapplied,
        // from the new peaks.
        if (hasQControl(main) && mQ > kNoControl)
            applyQ();
        applyFrequency();
        // Each block's peak starts again from 0.
        mEnvelopePeak.fill(0.0);
    }

    const auto filter = [&](int c, double* x) {
        filterFor(c).process(x, n);
        if (mType == kTiltType && !mListen)
        {
            const double scale = tiltScale(c);
            for (int i = 0; i < n; ++i)
                x[i] *= scale;
        }
    };

    // With one channel only the first buffer is filtered.
    if (mChannels != 2)
        filter(0, buffers[0]);
    else
    {
        double* left = buffers[0];
        double* right = buffers[1];
        const bool midSide = mStereoMode != kStereo;
        if (midSide)
            for (int i = 0; i < n; ++i)
            {
                // Halved so that left = mid + side and right = mid - side restore the input. L 1
                // and R 0.5 give M 0.75 and S 0.25, which decode back to 1 and 0.5.
                const double mid = (left[i] + right[i]) * 0.5;
                const double side = (left[i] - right[i]) * 0.5;
                left[i] = mid;
                right[i] = side;
            }
        // Mid-only leaves the side unfiltered, and side-only leaves the mid.
        if (mStereoMode != kSideOnly)
            filter(0, left);
        if (mStereoMode != kMidOnly)
            filter(1, right);
        // While listening, the output stays undecoded.
        if (midSide && mListen)
        {
            // Listening to mid or side alone: the filtered channel on both sides.
            if (mStereoMode == kMidOnly)
                std::copy(left, left + n, right);
            else
                std::copy(right, right + n, left);
        }
        else if (midSide)
            for (int i = 0; i < n; ++i)
            {
                const double mid = left[i];
                const double side = right[i];
                left[i] = mid + side;
                right[i] = mid - side;
            }
    }

    // Saturation comes last, after filtering and any mid/side decoding.
    if (mSaturation)
        saturate(buffers, n);
}
