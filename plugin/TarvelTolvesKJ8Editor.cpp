// The editor's commands and its idle updates: meters, oscilloscope and bypass.
#include <chrono>
#include <mutex>
#include <span>
#include <utility>

#include "editor/MessageTags.h"
#include "editor/MetersDocument.h"
#include "editor/PageCommandText.h"
#include "editor/ResizeRequest.h"
#include "editor/ThemeRequest.h"
#include "editor/WaveformDocument.h"
#include "plugin/TarvelTolvesKJ8.h"
#include "presets/PresetNameCheck.h"
#include "presets/ResetNames.h"

namespace
{
constexpr char kBypassedByte = '1';

// The largest gain change the boost meter reads covers only the time since this tick.
void resetMaxGainChange(TolvesEngine& engine)
{
    const std::lock_guard lock(engine.mScopeMutex);
    engine.mMaxGainChangeDb.store(0.0);
}
} // namespace

// ---- Page commands -----------------------------------------------------------------------------

bool TarvelTolvesKJ8::OnArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* data)
{
    if (dataSize <= 0 || data == nullptr)
        return false;

    switch (msgTag)
    {
    case kMsgUIReady:
        sendPlugInfoAndParams();
        sendPresetList();
        sendBypassState(mLastBypassSent);
        return true;
    case kMsgLoadPreset:
        loadPresetFromPage(pageCommandText(dataSize, data));
        return true;
    case kMsgSavePreset:
        savePresetFromPage(pageCommandText(dataSize, data));
        return true;
    case kMsgGetPresetList:
        sendPresetList();
        return true;
    case kMsgSetBypass:
    {
        const bool bypassed = *static_cast<const char*>(data) == kBypassedByte;
        mLastBypassSent = bypassed;
        setBypassed(bypassed);
        sendBypassState(bypassed);
        return true;
    }
    case kMsgResize:
        if (const auto request = ResizeRequest::parse(pageCommandText(dataSize, data)))
            resizeEditor(request->width, request->height);
        return true;
    case kMsgPreferences:
        if (const auto request = ThemeRequest::parse(pageCommandText(dataSize, data)))
        {
            mPreferences.dark = request->dark;
            SavePreferences(mPreferences);
        }
        return true;
    default:
        // The framework's own messages: in VST3 the host's handler for parameter menus.
        return mHostContextMenu.OnArbitraryMsgFromUI(msgTag, ctrlTag, dataSize, data) ||
               fw::PluginBase::OnArbitraryMsgFromUI(msgTag, ctrlTag, dataSize, data);
    }
}

void TarvelTolvesKJ8::OnContextMenuFromUI(int paramIdx, float x, float y, float dpr)
{
    mHostContextMenu.OnContextMenuFromUI(paramIdx, x, y, dpr);
}

void TarvelTolvesKJ8::loadPresetFromPage(const std::string& name)
{
    // The page offers only names that came from our preset list; any other bytes could
    // address another file, or not be remembered in the preferences or listed back.
    if (!isUsablePresetName(name))
        return;
    loadPresetByName(name);
    mPreferences.defaultPreset = mSelectedPreset;
    SavePreferences(mPreferences);
    sendPresetList();
}

void TarvelTolvesKJ8::savePresetFromPage(const std::string& name)
{
    // A reset name would be a file that loading never reads.
    if (isResetName(name) || !isUsablePresetName(name))
        return;
    Preset preset = capturePreset();
    preset.name = name;
    if (!mPresetManager || !mPresetManager->savePreset(name, preset))
        return;
    mSelectedPreset = name;
    mPreferences.defaultPreset = mSelectedPreset;
    SavePreferences(mPreferences);
    sendPresetList();
}

// ---- Idle updates ------------------------------------------------------------------------------

void TarvelTolvesKJ8::OnIdle()
{
    // A report the automatic output gain could not send from the audio thread.
    if (mOutputGainStatePending.exchange(false) && mEditorOpen.load())
        sendOutputGainState();

    if (!mEditorOpen.load())
        return;

    // A bypass change the host made; the page's own changes are already in mLastBypassSent.
    const bool bypassed = isBypassed();
    if (bypassed != mLastBypassSent)
    {
        mLastBypassSent = bypassed;
        sendBypassState(bypassed);
    }

    _ShipScopeBuffer();
    {
        const std::lock_guard lock(mPendingMutex);
        if (mPendingMessageReady)
        {
            std::swap(mPendingMessage, mOutgoingMessage);
            mPendingMessageReady = false;
        }
    }
    if (!mOutgoingMessage.empty())
    {
        SendArbitraryMsgFromDelegate(kMsgJSON, static_cast<int>(mOutgoingMessage.size()), mOutgoingMessage.data());
        mOutgoingMessage.clear();
    }

    scrollSilenceWhenStopped();
    sendMeters();
}

void TarvelTolvesKJ8::_ShipScopeBuffer()
{
    auto& [input0, gain0, input1, gain1, points] = mScopeScratch;
    const bool stereo = mOutputChannels.load() >= 2;
    mEngines[0].copyScopeRings(input0, gain0);
    if (stereo)
        mEngines[1].copyScopeRings(input1, gain1);
    const std::span<const float> noChannel;
    WaveformDocument::interleave(kScopePoints, input0, gain0, stereo ? std::span<const float>(input1) : noChannel,
                                 stereo ? std::span<const float>(gain1) : noChannel, points);
    WaveformDocument::write(points, mWaveformText);

    resetMaxGainChange(mEngines[0]);
    if (stereo)
        resetMaxGainChange(mEngines[1]);

    // An unsent older text is replaced; its buffer takes the next tick's document.
    const std::lock_guard lock(mPendingMutex);
    std::swap(mPendingMessage, mWaveformText);
    mPendingMessageReady = true;
}

void TarvelTolvesKJ8::scrollSilenceWhenStopped()
{
    const std::int64_t lastProcessed = mEngines[0].mLastProcessTime.load();
    if (lastProcessed <= 0 || mMonotonicClock() - lastProcessed <= kSilenceAfterNs)
        return;
    for (TolvesEngine& engine : mEngines)
        engine.pushScopeSilence(kSilenceFillPoints);
}

void TarvelTolvesKJ8::sendMeters()
{
    const Meters m = meters();
    const std::string text = MetersDocument::text({m.inL, m.inR, m.outL, m.outR, m.boost});
    SendArbitraryMsgFromDelegate(kMsgJSON, static_cast<int>(text.size()), text.data());
}

void TarvelTolvesKJ8::setMonotonicClock(MonotonicClock clock)
{
    mMonotonicClock = clock ? std::move(clock) : MonotonicClock(steadyNanoseconds);
}

std::int64_t TarvelTolvesKJ8::steadyNanoseconds() noexcept
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}
