/*
 * Carries out the host side of a plug-in instance and routes parameter values between the host,
 * the audio thread, the page and the plug-in's hooks. A host edit goes straight into its Param, or
 * for VST3 waits in mQueuedHostParams until the next block. Either way it raises a flag in
 * mHostChangesForPage, so that hostIdle pushes the value current at the tick to the page. Reports
 * to the host made on the audio thread wait in mDeferredReports until hostIdle moves them into the
 * report log. Block processing and reset both run under runAsAudioThread, and that marking is what
 * InformHostOfParamChange checks to choose between its two report paths.
 */
#include "framework/plugin/PluginBase.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "framework/dsp/ScopedFlushToZero.h"
#include "framework/plugin/AudioThreadScope.h"

namespace fw
{

namespace
{
// Guards the size_t casts in the constructor, where a negative count would turn into a huge size;
// for example, -1 throws "negative parameter count".
int checkedCount(int count, const char* what)
{
    if (count < 0)
        throw std::invalid_argument(std::string("negative ") + what);
    return count;
}

// Block processing and reset run with the calling thread marked as the audio thread, with
// denormals flushed to zero; the host's floating-point mode comes back afterwards.
template <typename Work>
void runAsAudioThread(Work&& work)
{
    const ScopedFlushToZero flushToZero;
    const AudioThreadScope audioThread;
    work();
}
} // namespace

// Members start in declaration order, so a negative parameter count throws at mParams before the
// three PendingParamValues are built. The connected channel counts start at the largest the layout
// list allows.
PluginBase::PluginBase(const InstanceInfo& info, const PluginConfig& config)
    : EditorDelegate(info.platform),
      mFormat(info.format),
      mConfig(config),
      mChannelLayouts(config.channelLayouts),
      mParams(static_cast<std::size_t>(checkedCount(config.paramCount, "parameter count"))),
      mPresetSlots(static_cast<std::size_t>(checkedCount(config.presetCount, "preset count"))),
      mQueuedHostParams(config.paramCount),
      mDeferredReports(config.paramCount),
      mHostChangesForPage(config.paramCount),
      mEditorSize{config.editorWidth, config.editorHeight},
      mConnectedInputs(mChannelLayouts.maxInputs()),
      mConnectedOutputs(mChannelLayouts.maxOutputs())
{
}

// The default hooks do nothing; a plug-in overrides the ones it needs.
void PluginBase::OnParamValueChanged(int /*index*/, ParamSource /*source*/, int /*sampleOffset*/) {}

void PluginBase::OnParamChangeUI(int /*index*/, ParamSource /*source*/) {}

// The base appends nothing, so on the cleared chunk that hostSaveState passes in, this returns
// false and the host gets no state.
bool PluginBase::SaveStateChunk(ByteChunk& chunk) { return !chunk.empty(); }

int PluginBase::LoadStateChunk(const ByteChunk& /*chunk*/, int startPos) { return startPos; }

Param& PluginBase::param(int index) { return mParams.at(static_cast<std::size_t>(index)); }

const Param& PluginBase::param(int index) const { return mParams.at(static_cast<std::size_t>(index)); }

void PluginBase::InformHostOfParamChange(int index, double normalized)
{
    // Out-of-range indices are dropped before either path. On the audio thread, two reports of one
    // index before the next idle tick leave only the later one.
    if (index < 0 || index >= paramCount())
        return;
    // The host's edit interface belongs to its own threads; never call it from audio.
    if (AudioThreadScope::isAudioThread())
        mDeferredReports.post(index, normalized);
    else
        mHostReports.add({index, normalized});
}

void PluginBase::makeDefaultPreset(std::string_view name, int count)
{
    // A count of zero or less makes nothing. Each pass takes the first unused slot; for example,
    // with three slots and slot 1 used, a count of 2 fills slots 0 and 2.
    for (int made = 0; made < count; ++made)
    {
        const auto slot = std::find_if(mPresetSlots.begin(), mPresetSlots.end(),
                                       [](const PresetSlot& s) { return !s.used; });
        // When every slot is in use, the loop stops early, even if fewer than count presets were
        // made.
        if (slot == mPresetSlots.end())
            return;
        slot->used = true;
        slot->name = name.empty() ? kUnnamedPreset : name;
        // The chunk is cleared first because SaveStateChunk appends, so no bytes from an earlier
        // state remain.
        slot->state.clear();
        SaveStateChunk(slot->state);
    }
}

const PresetSlot& PluginBase::presetSlot(int index) const { return mPresetSlots.at(static_cast<std::size_t>(index)); }

void PluginBase::sendParamValueToPage(int index, double value, bool normalized)
{
    if (index < 0 || index >= paramCount())
        return;
    if (!normalized)
    {
        const Param& p = param(index);
        // Example: with range 0 .. 10 and step 1, the value 3.6 rounds to 4 and sends 0.4, while
        // 12.4 limits to 10 and sends 1.0.
        value = std::clamp(p.toNormalized(p.constrain(value)), 0.0, 1.0);
    }
    sendParamValueScript(index, value);
}

void PluginBase::setParamFromPage(int index, double normalized)
{
    if (index < 0 || index >= paramCount())
        return;
    Param& p = param(index);
    // The value is stored before the report and the hook, so both see it.
    p.setNormalized(normalized);
    InformHostOfParamChange(index, normalized);
    OnParamValueChanged(index, ParamSource::Page, kNoSampleOffset);
    // Stored again, so any value the hook wrote to this parameter is replaced by the page's before
    // OnParamChangeUI runs.
    p.setNormalized(normalized);
    OnParamChangeUI(index, ParamSource::Page);
}

void PluginBase::beginParamGestureFromPage(int index) { mEditorHostLog.addGesture({index, true}); }

void PluginBase::endParamGestureFromPage(int index) { mEditorHostLog.addGesture({index, false}); }

void PluginBase::midiFromPage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    mEditorHostLog.addMidi({status, data1, data2});
}

EditorHostLog::WindowSize PluginBase::resizeEditor(int width, int height)
{
    const PluginConfig& c = mConfig;
    // std::max keeps the upper bound at least the minimum, as std::clamp needs. With a minimum
    // width of 400 and a maximum of 0, every width becomes 400.
    mEditorSize = {std::clamp(width, c.editorMinWidth, std::max(c.editorMinWidth, c.editorMaxWidth)),
                   std::clamp(height, c.editorMinHeight, std::max(c.editorMinHeight, c.editorMaxHeight))};
    mEditorHostLog.addResize(mEditorSize);
    return mEditorSize;
}

bool PluginBase::hostSetChannelCounts(int nIn, int nOut)
{
    // A refused pair leaves the connected counts as they were.
    if (!mChannelLayouts.accepts(nIn, nOut))
        return false;
    mConnectedInputs = nIn;
    mConnectedOutputs = nOut;
    return true;
}

bool PluginBase::hostReset(double sampleRate, int blockSize)
{
    // Checked before anything is stored, so a refused reset keeps the old rate and block size.
    // std::isfinite also catches NaN, which the <= 0.0 test alone would let through.
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0 || blockSize < 1)
        return false;
    mSampleRate = sampleRate;
    mBlockSize = blockSize;
    runAsAudioThread([this] { OnAudioReset(); });
    return true;
}

void PluginBase::hostProcessBlock(const double* const* inputs, double* const* outputs, int nFrames, double tempo)
{
    if (nFrames < 0)
        return;
    // Captures by reference, since the lambda runs before runAsAudioThread returns.
    runAsAudioThread([&] {
        mHostTempo = tempo;
        // Example: with a block size of 512, a 1024-frame block sets it to 1024 and resets before
        // processing. Before any reset the size is 0, so the first non-empty block resets.
        if (mFormat == PluginFormat::Aax && nFrames > mBlockSize)
        {
            mBlockSize = nFrames;
            OnAudioReset();
        }
        // Queued host values are applied before ProcessAudioBlock, so this block already uses
        // them.
        if (mFormat == PluginFormat::Vst3)
            applyQueuedHostParams();
        ProcessAudioBlock(inputs, outputs, nFrames);
    });
}

void PluginBase::applyQueuedHostParams()
{
    // Runs on the audio thread. A sample offset of 0 places the change at the block's start,
    // unlike kNoSampleOffset on the direct path.
    mQueuedHostParams.drain([this](int index, double normalized) {
        mParams[static_cast<std::size_t>(index)].setNormalized(normalized);
        mHostChangesForPage.post(index, normalized);
        OnParamValueChanged(index, ParamSource::Host, 0);
    });
}

bool PluginBase::hostSetParameter(int index, double normalized)
{
    // Checked before clamping because std::clamp passes a NaN through unchanged.
    if (index < 0 || index >= paramCount() || !std::isfinite(normalized))
        return false;
    normalized = std::clamp(normalized, 0.0, 1.0);
    if (mFormat == PluginFormat::Vst3)
    {
        // Here true means the value was queued, not applied; it reaches the Param at the next
        // hostProcessBlock.
        mQueuedHostParams.post(index, normalized);
        return true;
    }
    param(index).setNormalized(normalized);
    // Raises the page flag so the next hostIdle sends the page this parameter.
    mHostChangesForPage.post(index, normalized);
    OnParamValueChanged(index, ParamSource::Host, kNoSampleOffset);
    return true;
}

bool PluginBase::hostSaveState(ByteChunk& state)
{
    // Cleared so that the bypass word lands right after the plug-in's own bytes.
    state.clear();
    if (!SaveStateChunk(state))
        return false;
    if (mFormat == PluginFormat::Vst3)
        state.appendInt32(isBypassed() ? 1 : 0);
    return true;
}

bool PluginBase::hostLoadState(const ByteChunk& state)
{
    // end is where the plug-in's state stops; the VST3 bypass word is read from there.
    const int end = LoadStateChunk(state, 0);
    if (end < 0)
        return false;
    // When readInt32 gives nothing at end, for example for a state saved without the word, bypass
    // keeps its current value.
    if (mFormat == PluginFormat::Vst3)
        if (const auto bypass = state.readInt32(end))
            setBypassed(*bypass != 0);
    return true;
}

void PluginBase::hostIdle()
{
    // The value current now, not the one posted: a page edit made since then is not undone.
    mHostChangesForPage.drain([this](int index, double /*posted*/) {
        // Clamped because normalized() is not limited to 0 .. 1.
        sendParamValueScript(index, std::clamp(param(index).normalized(), 0.0, 1.0));
    });
    // The page updates go first, then the host reports, then OnIdle, which so runs after both.
    mDeferredReports.drain([this](int index, double normalized) { mHostReports.add({index, normalized}); });
    OnIdle();
}

void PluginBase::hostOpenEditor(WebView& webView)
{
    attachWebView(webView);
    notifyWebViewReady();
}

void PluginBase::hostCloseEditor()
{
    detachWebView();
    OnEditorClosed();
}

} // namespace fw
