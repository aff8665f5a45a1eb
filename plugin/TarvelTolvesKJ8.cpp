/*
 * Runs the effect. Parameter changes enter through applyParam, which writes the per-channel
 * engines directly on the audio thread or during construction, and otherwise queues the index in
 * mParamChanges for the next block to drain. Auto Output recomputes Output Gain from Tolve and the
 * gain limits whenever one of those changes. Each block guards the inputs, runs the engines as a
 * linked pair or one by one, and publishes peak and boost meters through atomics. While the editor
 * is open, state goes to the page as compact JSON messages.
 */
#include "plugin/TarvelTolvesKJ8.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "editor/MessageTags.h"
#include "editor/page/EditorPageLoader.h"
#include "framework/os/IniPath.h"
#include "framework/plugin/AudioThreadScope.h"
#include "plugin/BoostMeter.h"
#include "plugin/EngineParamMapping.h"
#include "plugin/ParamTable.h"
#include "plugin/PluginIdentity.h"
#include "presets/FactoryPresets.h"
#include "presets/PreferencesFile.h"

namespace
{
// Engines run at this rate from construction until OnAudioReset sets the host's rate.
constexpr double kConstructionSampleRate = 44100.0;

// Flush-to-zero and denormals-are-zero for the constructing thread, one bit at a time,
// every other bit of the control register kept.
void enableFlushToZeroOnThisThread() noexcept
{
#if defined(__SSE__) || defined(__x86_64__)
    constexpr unsigned kFlushToZero = 0x8000;
    constexpr unsigned kDenormalsAreZero = 0x40;
    _mm_setcsr(_mm_getcsr() | kFlushToZero);
    _mm_setcsr(_mm_getcsr() | kDenormalsAreZero);
#endif
}

double clamp01(double v) noexcept { return std::clamp(v, 0.0, 1.0); }

std::string compact(const nlohmann::json& document)
{
    // Indent -1 gives single-line text. The strict handler makes dump throw on a string that is
    // not valid UTF-8 instead of altering its bytes.
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}
} // namespace

TarvelTolvesKJ8::TarvelTolvesKJ8(const fw::InstanceInfo& info)
    : fw::PluginBase(info, identity::pluginConfig()), mHostContextMenu(info)
{
    enableFlushToZeroOnThisThread();
    mSettingsFolder = fw::INIPath(identity::kPluginName);
    mPreferences = LoadPreferences();
    // With no settings folder nothing is written anywhere, least of all a "Presets"
    // folder in whatever folder the host runs in: there is no manager then.
    if (!mSettingsFolder.empty())
        mPresetManager = std::make_unique<PresetManager>(mSettingsFolder);
    // Receives a null pointer when there is no settings folder.
    installFactoryPresets(mPresetManager.get());
    for (TolvesEngine& engine : mEngines)
        engine.setSampleRate(kConstructionSampleRate);
    defineParameters(*this);
    loadStartupPreset();
    // Writes every slot's current value straight into the engines, since mConstructing still lets
    // applyParam reach them from this thread.
    applyAllParams();
    setEditorInitFunc([this] { loadEditorPage(*this); });
    // From here, changes made off the audio thread are queued instead of touching the engines.
    mConstructing = false;
}

TarvelTolvesKJ8::~TarvelTolvesKJ8() = default;

// ---- Parameters ------------------------------------------------------------------------------

bool TarvelTolvesKJ8::mayTouchEngines() const noexcept
{
    // These are the only two cases in which the engines are written directly.
    return mConstructing || fw::AudioThreadScope::isAudioThread();
}

// Every value change, whatever its source, goes through applyParam.
void TarvelTolvesKJ8::OnParamValueChanged(int index, fw::ParamSource, int) { applyParam(index); }

void TarvelTolvesKJ8::OnParamChangeUI(int, fw::ParamSource) {}

void TarvelTolvesKJ8::applyParam(int index)
{
    // Indexes outside the parameter count are ignored.
    if (index < 0 || index >= paramCount())
        return;
    if (fw::AudioThreadScope::isAudioThread())
    {
        drainParamChanges(); // changes made earlier on other threads land first
        applyParamToEngines(index);
    }
    else if (mConstructing)
        applyParamToEngines(index);
    else
        mParamChanges.push(index);

    // These four slots feed the Auto Output computation, so a change to any of them recomputes
    // Output Gain while Auto Output is on. Switching Auto Output on recomputes it at once.
    switch (index)
    {
    case kTolve:
    case kAutoOutput:
    case kUpperGainLimit:
    case kLowerGainLimit:
        if (param(kAutoOutput).value() >= kSwitchOnFrom)
            updateAutoOutputGain();
        break;
    default:
        break;
    }
}

void TarvelTolvesKJ8::applyAllParams()
{
    // Index order means empty slots also pass through and change nothing, and Auto Output may be
    // recomputed several times in one pass.
    for (int index = 0; index < paramCount(); ++index)
        applyParam(index);
}

void TarvelTolvesKJ8::applyParamToEngines(int index) noexcept
{
    // Values are read at apply time, so a queued index applies the latest value, not the one it
    // had when queued.
    const double value = param(index).value();
    // Output Gain is read for every index because Auto Output re-applies it.
    const double outputGainDb = param(kOutputGain).value();
    for (TolvesEngine& engine : mEngines)
        applyParamToEngine(engine, index, value, outputGainDb);
}

void TarvelTolvesKJ8::updateAutoOutputGain()
{
    const fw::Param& tolve = param(kTolve);
    fw::Param& output = param(kOutputGain);

    // Tolve +100 % gives -12 dB, -100 % gives +12 dB: g = -0.12 x Tolve.
    const double t = std::clamp(tolve.value(), tolve.minValue(), tolve.maxValue());
    // With Tolve's -100 to 100 range and a linear mapping, t = 50 gives n = 0.75 and |1 - n| =
    // 0.25, which Output Gain's -12 to 12 range turns into -6 dB.
    const double n = clamp01(tolve.toNormalized(t));
    const double g = std::clamp(output.fromNormalized(std::abs(1.0 - n)), output.minValue(), output.maxValue());
    output.set(g);

    // The gain limits bound the compensation.
    const double lower = param(kLowerGainLimit).value();
    const double upper = param(kUpperGainLimit).value();
    // A boost is capped at the Lower Gain Limit's magnitude and a cut at the Upper Gain Limit.
    // With Lower -6 and g = +9, Output Gain becomes +6; with Upper 3 and g = -9, it becomes -3.
    if (g > 0.0 && g > std::abs(lower))
        output.set(std::abs(lower));
    else if (g <= 0.0 && std::abs(g) > upper)
        output.set(-upper);

    // The new Output Gain reaches the engines directly or through the queue, as in applyParam,
    // without triggering another recomputation.
    if (mayTouchEngines())
        applyParamToEngines(kOutputGain);
    else
        mParamChanges.push(kOutputGain);

    // The host hears of the change only once it has been identified.
    if (hostIdentified())
        InformHostOfParamChange(kOutputGain, clamp01(output.normalized()));

    if (mEditorOpen.load())
    {
        // On the audio thread, nothing is sent; mOutputGainStatePending is raised instead.
        if (fw::AudioThreadScope::isAudioThread())
            mOutputGainStatePending.store(true);
        else
            sendOutputGainState();
    }
}

void TarvelTolvesKJ8::sendOutputGainState()
{
    const fw::Param& output = param(kOutputGain);
    // Disabled is true while Auto Output is on.
    const nlohmann::json document = {
        {"id", kMsgOutputGainState},
        {"value", output.value()},
        {"norm", clamp01(output.normalized())},
        {"min", output.minValue()},
        {"max", output.maxValue()},
        {"disabled", param(kAutoOutput).value() >= kSwitchOnFrom},
    };
    const std::string text = compact(document);
    // The payload is the JSON text without a terminating zero; its length is passed separately.
    SendArbitraryMsgFromDelegate(kMsgOutputGainState, static_cast<int>(text.size()), text.data());
}

// ---- Audio ------------------------------------------------------------------------------------

void TarvelTolvesKJ8::OnAudioReset()
{
    // The host rate is truncated to whole hertz, so 44100.5 becomes 44100.
    mAppliedSampleRate = static_cast<int>(sampleRate());
    mAppliedBlockSize = blockSize();
    for (TolvesEngine& engine : mEngines)
        engine.setSampleRate(static_cast<double>(mAppliedSampleRate));
    // Every engine receives its rate before any is prepared.
    for (TolvesEngine& engine : mEngines)
        engine.prepare(mAppliedBlockSize);
    mEnginePair.prepare(mAppliedBlockSize);
    mFiniteInputs.prepare(mAppliedBlockSize);
    // The mono buffer only grows, so a smaller block keeps the earlier allocation; a negative size
    // counts as zero.
    if (mMonoInput.size() < static_cast<std::size_t>(std::max(mAppliedBlockSize, 0)))
        mMonoInput.resize(static_cast<std::size_t>(mAppliedBlockSize));
    // Queued changes can be dropped because the full re-application that follows sets every slot
    // from its current value.
    mParamChanges.clear();
    applyAllParams();
}

void TarvelTolvesKJ8::drainParamChanges() noexcept
{
    // Applies to the engines only, never through applyParam, so draining neither queues again nor
    // recomputes Auto Output.
    mParamChanges.drain([this](int index) { applyParamToEngines(index); },
                        [this] {
                            // After an overflow, every slot is re-applied from its current value,
                            // which gives the same engine state the lost changes would have.
                            for (int index = 0; index < paramCount(); ++index)
                                applyParamToEngines(index);
                        });
}

void TarvelTolvesKJ8::ProcessAudioBlock(const double* const* inputs, double* const* outputs, int nFrames)
{
    // Changes queued since the last block land before any sample is processed.
    drainParamChanges();

    const int nIn = connectedInputs();
    const int nOut = connectedOutputs();
    mOutputChannels.store(nOut);
    // A negative frame count becomes zero, so the copies and fills below do nothing.
    const auto frames = static_cast<std::size_t>(std::max(nFrames, 0));
    const auto inputOf = [&](int i) -> const double* {
        return (i < nIn && inputs != nullptr) ? inputs[i] : nullptr;
    };

    // Bypass returns before the meters are written, so they keep the values of the last processed
    // block.
    if (isBypassed())
    {
        if (nOut < 1 || outputs == nullptr || nFrames <= 0)
            return;
        for (int i = 0; i < nOut; ++i)
        {
            if (outputs[i] == nullptr)
                continue;
            if (const double* in = inputOf(i))
                std::copy(in, in + frames, outputs[i]);
            else
                std::fill(outputs[i], outputs[i] + frames, 0.0);
        }
        return;
    }

    std::array<float, kNumEngines> inPeak{}, outPeak{};
    double gainChange = 0.0;

    // What the engines and the mono copy see: every input with the samples the guard does
    // not admit (not finite, or beyond any audio) as 0.
    std::array<const double*, kNumEngines> finite{};
    for (std::size_t i = 0; i < finite.size(); ++i)
        finite[i] = mFiniteInputs.channel(i, inputOf(static_cast<int>(i)), frames);

    // With exactly one connected input, its guarded samples are copied here, and sourceOf hands
    // this copy to any channel without its own input, so one input feeds both engines.
    const double* mono = nullptr;
    if (nIn == 1 && finite[0] != nullptr)
    {
        if (mMonoInput.size() < frames)
            mMonoInput.resize(frames); // only when a block is longer than any before
        std::copy(finite[0], finite[0] + frames, mMonoInput.begin());
        mono = mMonoInput.data();
    }

    if (outputs != nullptr)
    {
        const auto sourceOf = [&](int i) {
            const double* own = i < kNumEngines ? finite[static_cast<std::size_t>(i)] : nullptr;
            return own != nullptr ? own : mono;
        };
        // Two channels that both have a source run in lockstep, with what each would give alone.
        const bool pair = nOut >= kNumEngines && outputs[0] != nullptr && outputs[1] != nullptr &&
                          sourceOf(0) != nullptr && sourceOf(1) != nullptr;
        // Lockstep needs both outputs and both sources. Otherwise each engine runs alone below,
        // with a null source where it has none.
        if (pair)
        {
            // Tempo is passed only when the host reports a positive value, so otherwise the
            // engines keep the last tempo they were given.
            if (hostTempo() > 0.0)
                for (TolvesEngine& engine : mEngines)
                    engine.setHostTempo(hostTempo());
            mEnginePair.processBlock(mEngines[0], mEngines[1], sourceOf(0), sourceOf(1), outputs[0], outputs[1],
                                     nFrames);
        }
        for (int i = 0; i < nOut; ++i)
        {
            if (outputs[i] == nullptr)
                continue;
            if (i >= kNumEngines)
            {
                // No engine for a third channel: never given by the channel layouts.
                std::fill(outputs[i], outputs[i] + frames, 0.0);
                continue;
            }
            const double* source = sourceOf(i);
            TolvesEngine& engine = mEngines[static_cast<std::size_t>(i)];
            // In pair mode the engine has already run; this pass only reads its meters.
            if (!pair)
            {
                if (hostTempo() > 0.0)
                    engine.setHostTempo(hostTempo());
                const double* in[1] = {source};
                double* out[1] = {outputs[i]};
                engine.processBlock(in, out, nFrames);
            }
            // A channel without a source leaves its meter entries at 0 and its engine's peak
            // fields unreset.
            if (source != nullptr)
            {
                // Output that is not finite reads as over full scale, never as silence.
                const bool outputFinite = FiniteInputs<kNumEngines>::allFinite(outputs[i], frames);
                inPeak[static_cast<std::size_t>(i)] = static_cast<float>(engine.mInputPeak);
                outPeak[static_cast<std::size_t>(i)] =
                    outputFinite ? static_cast<float>(engine.mOutputPeak) : std::numeric_limits<float>::infinity();
                // Peaks are reset after reading, so each block reports only its own.
                engine.mInputPeak = 0.0;
                engine.mOutputPeak = 0.0;
                const double change = engine.mMaxGainChangeDb.load(std::memory_order_relaxed);
                // The largest change by magnitude wins and keeps its sign: -3 dB on one channel
                // and +2 dB on the other give -3.
                if (std::abs(change) > std::abs(gainChange))
                    gainChange = change;
            }
        }
    }

    // Each meter is published on its own, so a reader may see values from two different blocks.
    mMeterInL.exchange(inPeak[0]);
    mMeterOutL.exchange(outPeak[0]);
    mMeterInR.exchange(inPeak[1]);
    mMeterOutR.exchange(outPeak[1]);

    // The held value carries over between blocks: held -3 with a change of -1 becomes -2.9.
    mBoostMeter.exchange(BoostMeter::next(mBoostMeter.load(std::memory_order_relaxed), static_cast<float>(gainChange)));
}

TarvelTolvesKJ8::Meters TarvelTolvesKJ8::meters() const noexcept
{
    // These are five separate loads, not one consistent snapshot.
    return {mMeterInL.load(), mMeterInR.load(), mMeterOutL.load(), mMeterOutR.load(), mBoostMeter.load()};
}

// ---- Editor ------------------------------------------------------------------------------------

void TarvelTolvesKJ8::OnEditorOpened()
{
    // Set before the sends, so updateAutoOutputGain sends Output Gain state from here on.
    mEditorOpen.store(true);
    // The bypass state sent to the page is remembered in mLastBypassSent.
    mLastBypassSent = isBypassed();
    sendPlugInfoAndParams();
    sendAllParamValuesToPage();
    sendBypassState(mLastBypassSent);
    sendPresetList();
}

void TarvelTolvesKJ8::OnEditorClosed() { mEditorOpen.store(false); }

void TarvelTolvesKJ8::sendPlugInfoAndParams()
{
    const nlohmann::json info = {
        {"buildDate", __DATE__},
        {"copyright", identity::kCopyright},
        {"dark", mPreferences.dark},
        {"height", identity::kEditorHeight},
        {"manufacturer", identity::kMakerName},
        {"name", identity::kPluginName},
        {"version", identity::kVersionText},
        {"width", identity::kEditorWidth},
    };
    const std::string text = compact(info);
    SendArbitraryMsgFromDelegate(kMsgPlugInfo, static_cast<int>(text.size()), text.data());

    nlohmann::json entries = nlohmann::json::array();
    for (int index = 0; index < paramCount(); ++index)
    {
        const fw::Param& p = param(index);
        const double value = p.value();
        // Option text is looked up for the value truncated to an integer; a value that has option
        // text gets an empty unit label.
        const bool hasText = p.hasOptionText(static_cast<int>(value));
        entries.push_back({
            {"default", p.defaultValue()},
            {"displayType", p.displayType()},
            {"id", index},
            {"label", hasText ? std::string() : p.label()},
            {"max", p.maxValue()},
            {"min", p.minValue()},
            {"name", p.name()},
            {"normalized", clamp01(p.toNormalized(p.constrain(value)))},
            {"step", p.step()},
            {"value", value},
        });
    }
    // The whole parameter list goes to the page as one JSON message.
    SendJSONFromDelegate({{"id", "params"}, {"params", std::move(entries)}});
}

void TarvelTolvesKJ8::sendBypassState(bool bypassed)
{
    // A single character, '1' or '0', with no terminating zero.
    const char state = bypassed ? '1' : '0';
    SendArbitraryMsgFromDelegate(kMsgBypassState, 1, &state);
}

void TarvelTolvesKJ8::sendAllParamValuesToPage()
{
    // Covers every slot up to paramCount, defined or empty, in index order.
    for (int index = 0; index < paramCount(); ++index)
        sendParamValueToPage(index, param(index).value(), false);
}
