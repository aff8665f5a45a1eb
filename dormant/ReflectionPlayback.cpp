/*
 * Plays path sets over a ten-second history of each input. process cuts a block into pieces of at
 * most kScratchFrames. processPiece writes each piece into both histories, writes the dry signal
 * into the outputs, then adds the current set through play, and during a crossfade also the
 * previous set on a falling ramp. play reads each audible path from its source history. Full-band
 * paths are added at once; filtered paths wait in lanes until playLanes runs their low-pass and
 * then their high-pass filters. install swaps the sets and restarts the fade, and setSampleRate
 * reserves memory before it changes anything.
 */
#include "dormant/ReflectionPlayback.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "framework/dsp/SampleGuard.h"

namespace
{
constexpr double kSilentGain = 1e-8; // quieter paths are not played

// At least one frame, so that the fade step 1.0 / length is never a division by zero; at 44100 Hz,
// 0.05 s gives 2205 frames.
int crossfadeFrames(double sampleRate) noexcept
{
    return std::max(1, static_cast<int>(sampleRate * ReflectionPlayback::kCrossfadeSeconds));
}

void filter(OnePoleFilter& f, double* x, int count) noexcept
{
    for (int k = 0; k < count; ++k)
        x[k] = f.process(x[k]);
}

// The same filtering for a full set of lanes, their independent recursions interleaved.
void filterSideBySide(const std::array<OnePoleFilter*, ReflectionPlayback::kLanes>& filters,
                      const std::array<double*, ReflectionPlayback::kLanes>& rows, int count) noexcept
{
    constexpr int kLanes = ReflectionPlayback::kLanes;
    // Coefficients and state are copied into local arrays so that the four recursions share no
    // memory and can run interleaved; the state is written back once the row is done.
    double b0[kLanes], b1[kLanes], a1[kLanes], x1[kLanes], y1[kLanes];
    for (int l = 0; l < kLanes; ++l)
    {
        const OnePoleFilter& f = *filters[static_cast<std::size_t>(l)];
        b0[l] = f.b0;
        b1[l] = f.b1;
        a1[l] = f.a1;
        x1[l] = f.previousInput;
        y1[l] = f.previousOutput;
    }
    for (int k = 0; k < count; ++k)
        for (int l = 0; l < kLanes; ++l)
        {
            double& x = rows[static_cast<std::size_t>(l)][k];
            // The offset input, not the raw sample, is what is kept as the previous input.
            const double v = x + OnePoleFilter::kAntiDenormal;
            const double y = b0[l] * v + b1[l] * x1[l] + a1[l] * y1[l];
            x1[l] = v;
            y1[l] = y;
            x = y;
        }
    for (int l = 0; l < kLanes; ++l)
    {
        filters[static_cast<std::size_t>(l)]->previousInput = x1[l];
        filters[static_cast<std::size_t>(l)]->previousOutput = y1[l];
    }
}
} // namespace

// The scratch row, the four lane rows and both ramps are sized here for a full piece, so process
// never allocates.
ReflectionPlayback::ReflectionPlayback()
    : mCrossfadeLength(crossfadeFrames(kDefaultSampleRate)), mScratch(kScratchFrames),
      mLanes(static_cast<std::size_t>(kLanes) * kScratchFrames), mRampCurrent(kScratchFrames),
      mRampPrevious(kScratchFrames)
{
    for (auto& history : mHistories)
        history.setSampleRate(kDefaultSampleRate, kHistoryMs);
}

bool ReflectionPlayback::setSampleRate(double sampleRate)
{
    if (!fw::SampleGuard::acceptsRate(sampleRate))
        return false;
    // The same rate returns early, leaving histories and filter states untouched.
    if (sampleRate == mSampleRate)
        return true;
    // Both histories' memory is had first, so that a failure changes nothing.
    try
    {
        // For example, 48000 Hz gives 48000 * 10000 / 1000 = 480000 samples per history.
        const auto samples = static_cast<std::size_t>(std::round(sampleRate * kHistoryMs / 1000.0));
        for (auto& history : mHistories)
            history.buffer.reserve(samples);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    mSampleRate = sampleRate;
    for (auto& history : mHistories)
        history.setSampleRate(sampleRate, kHistoryMs);
    mCrossfadeLength = crossfadeFrames(sampleRate);
    // Both sets are redesigned, so a fade that is under way keeps both sets at the new rate's
    // cutoffs.
    mCurrent.designFilters(sampleRate);
    mPrevious.designFilters(sampleRate);
    return true;
}

void ReflectionPlayback::install(PathSet& incoming, double designedForRate) noexcept
{
    // A rendering finished after a rate change still plays at the right cutoffs.
    if (designedForRate != mSampleRate)
        incoming.designFilters(mSampleRate);
    // Before the swaps incoming, previous and current hold N, P and C; afterwards they hold P, C
    // and N. A fade that was still running restarts from C, and P goes back to the caller.
    std::swap(incoming, mPrevious);
    std::swap(mPrevious, mCurrent);
    mCrossfadeActive = true;
    mCrossfadePosition = 0;
}

void ReflectionPlayback::process(const double* const* inputs, double* const* outputs, int count,
                                 const PlaybackLevels& levels) noexcept
{
    // A 5000-frame block plays as pieces of 2048, 2048 and 904 frames; null pointers stay null so
    // that processPiece can skip them.
    for (int done = 0; done < count; done += kScratchFrames)
    {
        const auto at = [done](auto* p) { return p == nullptr ? nullptr : p + done; };
        const double* in[2] = {at(inputs[0]), at(inputs[1])};
        double* out[2] = {at(outputs[0]), at(outputs[1])};
        processPiece(in, out, std::min(kScratchFrames, count - done), levels);
    }
}

void ReflectionPlayback::processPiece(const double* in[2], double* out[2], int count,
                                      const PlaybackLevels& levels) noexcept
{
    // With one input both histories hold it.
    const double* sources[2] = {in[0], in[1] != nullptr ? in[1] : in[0]};
    for (int h = 0; h < 2; ++h)
        for (int i = 0; i < count; ++i)
            mHistories[static_cast<std::size_t>(h)].write(sources[h] != nullptr ? sources[h][i] : 0.0);

    // The dry signal overwrites the outputs, and every path is then added on top. The dry signal
    // comes only from the matching input, so with a left input alone the right output starts from
    // 0.
    for (int c = 0; c < 2; ++c)
    {
        if (out[c] == nullptr)
            continue;
        for (int i = 0; i < count; ++i)
            out[c][i] = in[c] != nullptr ? fw::SampleGuard::admitted(in[c][i]) * levels.dry : 0.0;
    }

    if (!mCrossfadeActive)
    {
        play(mCurrent, nullptr, out, count, levels);
        return;
    }
    // The previous set falls along the same slope as the current one rises, until
    // the fade ends, so the two always sum to full level.
    const double step = 1.0 / mCrossfadeLength;
    // The previous ramp is (length - position - k) / length and the current one is (position + k)
    // / length. With length 2205 and position 2048, the previous ramp starts at 157 / 2205 and
    // reaches 0 at k = 157.
    const double previousStart = std::clamp((mCrossfadeLength - mCrossfadePosition) * step, 0.0, 1.0);
    if (previousStart > 0.0)
    {
        for (int k = 0; k < count; ++k)
            mRampPrevious[static_cast<std::size_t>(k)] = std::max(0.0, previousStart - k * step);
        play(mPrevious, mRampPrevious.data(), out, count, levels);
    }
    for (int k = 0; k < count; ++k)
        mRampCurrent[static_cast<std::size_t>(k)] = std::min(1.0, (mCrossfadePosition + k) * step);
    play(mCurrent, mRampCurrent.data(), out, count, levels);
    mCrossfadePosition += count;
    // The fade ends after the piece in which the position reaches its length; with 2048-frame
    // pieces and a length of 2205, that is the second piece.
    if (mCrossfadePosition >= mCrossfadeLength)
        mCrossfadeActive = false;
}

void ReflectionPlayback::addPath(const ReflectionPath& path, double gain, const double* signal, const double* ramp,
                                 double* out[2], int count, int receiverMode) noexcept
{
    // Mode 0 is one listening point: every path sounds on both sides.
    double* targets[2] = {out[0], out[1]};
    // In any other mode, receiver 0 feeds only the left output and any other receiver only the
    // right.
    if (receiverMode != 0)
        targets[path.receiver == 0 ? 1 : 0] = nullptr;
    for (double* o : targets)
    {
        if (o == nullptr)
            continue;
        if (ramp == nullptr)
            for (int k = 0; k < count; ++k)
                o[k] += gain * signal[k];
        else
            for (int k = 0; k < count; ++k)
                o[k] += gain * ramp[k] * signal[k];
    }
}

void ReflectionPlayback::play(PathSet& set, const double* ramp, double* out[2], int count,
                              const PlaybackLevels& levels) noexcept
{
    // Paths that need filtering wait in lanes, so that their filters, each a chain of
    // dependent steps, run side by side.
    Lanes lanes;
    for (std::size_t i = 0; i < set.size(); ++i)
    {
        const ReflectionPath& path = set.paths[i];
        // The path's own gain is scaled by both wet controls, and the product is tested against
        // the silence limit.
        const double gain = path.gain * levels.wetGain * levels.wet;
        if (std::abs(gain) < kSilentGain)
            continue;
        // Source 1 reads the right history; any other value reads the left one.
        const DelayLine& history = mHistories[path.source == 1 ? 1 : 0];
        if (path.upperHz >= ReflectionPath::kFullUpperHz && path.lowerHz <= ReflectionPath::kFullLowerHz)
        {
            history.readInterpolated(path.delay, mScratch.data(), count);
            addPath(path, gain, mScratch.data(), ramp, out, count, levels.receiverMode);
            continue;
        }
        history.readInterpolated(path.delay, lane(lanes.used), count);
        lanes.path[static_cast<std::size_t>(lanes.used)] = i;
        lanes.gain[static_cast<std::size_t>(lanes.used)] = gain;
        // Once all four lanes hold a path they are flushed, and playLanes sets used back to 0 for
        // the next ones.
        if (++lanes.used == kLanes)
            playLanes(set, lanes, ramp, out, count, levels.receiverMode);
    }
    // Flushes a partly filled set of lanes; with none in use it adds nothing.
    playLanes(set, lanes, ramp, out, count, levels.receiverMode);
}

void ReflectionPlayback::playLanes(PathSet& set, Lanes& lanes, const double* ramp, double* out[2], int count,
                                   int receiverMode) noexcept
{
    // A stage gathers the lanes whose path needs that filter, using the filter at the path's index
    // in the set. Only when all four lanes need it do they run interleaved; otherwise each runs
    // alone.
    const auto stage = [&](std::vector<OnePoleFilter>& filters, auto needs) {
        std::array<OnePoleFilter*, kLanes> chosen{};
        std::array<double*, kLanes> rows{};
        int n = 0;
        for (int l = 0; l < lanes.used; ++l)
        {
            const std::size_t i = lanes.path[static_cast<std::size_t>(l)];
            if (!needs(set.paths[i]))
                continue;
            chosen[static_cast<std::size_t>(n)] = &filters[i];
            rows[static_cast<std::size_t>(n++)] = lane(l);
        }
        if (n == kLanes)
            filterSideBySide(chosen, rows, count);
        else
            for (int l = 0; l < n; ++l)
                filter(*chosen[static_cast<std::size_t>(l)], rows[static_cast<std::size_t>(l)], count);
    };
    // The low-pass stage always runs before the high-pass stage on each lane.
    stage(set.lowPass, [](const ReflectionPath& p) { return p.upperHz < ReflectionPath::kFullUpperHz; });
    stage(set.highPass, [](const ReflectionPath& p) { return p.lowerHz > ReflectionPath::kFullLowerHz; });
    for (int l = 0; l < lanes.used; ++l)
        addPath(set.paths[lanes.path[static_cast<std::size_t>(l)]], lanes.gain[static_cast<std::size_t>(l)], lane(l),
                ramp, out, count, receiverMode);
    lanes.used = 0;
}
