#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "framework/editor/EditorDelegate.h"
#include "framework/editor/EditorHostLog.h"
#include "framework/plugin/ByteChunk.h"
#include "framework/plugin/ChannelLayouts.h"
#include "framework/plugin/HostReportLog.h"
#include "framework/plugin/InstanceInfo.h"
#include "framework/plugin/Param.h"
#include "framework/plugin/ParamSource.h"
#include "framework/plugin/PendingParamValues.h"
#include "framework/plugin/PluginConfig.h"
#include "framework/plugin/PresetSlot.h"

namespace fw
{

class WebView;

// Base of every plug-in: owns the parameter and preset slots and the processing state,
// calls the plug-in's hooks the way its format does, and offers the host's side as the
// host* functions (used by tests and the command-line host).
//
// Format behaviours (InstanceInfo::format):
// - AAX: a block longer than the current block size makes it the block size and resets
//   (OnAudioReset) before the block; host parameter changes apply on the calling thread.
// - VST3: host parameter changes are queued and applied on the audio thread at the start
//   of the next block; the host state holds the bypass state in 4 bytes right after the
//   plug-in's own state.
//
// Block processing and reset mark the calling thread as the audio thread. Parameter
// reports to the host made there are handed over without locking or allocating and
// delivered by the next idle tick, before OnIdle. The same tick first sends the page
// (SPVFD) every parameter that the host changed since the last tick, once each, so an
// open editor follows automation; values set from the page are not echoed.
class PluginBase : public EditorDelegate
{
public:
    static constexpr double kDefaultSampleRate = 44100.0;
    static constexpr int kNoSampleOffset = -1;
    // How often a host's idle timer calls hostIdle.
    static constexpr int kIdleIntervalMs = 50;
    // Name given to a preset slot filled without a name.
    static constexpr std::string_view kUnnamedPreset = "Empty";

    // Throws std::invalid_argument for negative slot counts or a bad channel layout list.
    PluginBase(const InstanceInfo& info, const PluginConfig& config);
    ~PluginBase() override = default;

    // ---- Hooks -------------------------------------------------------------------------
    // Called after a parameter's new value has been stored.
    virtual void OnParamValueChanged(int index, ParamSource source, int sampleOffset);
    virtual void OnParamChangeUI(int index, ParamSource source);
    // inputs and outputs hold connectedInputs() and connectedOutputs() channel buffers;
    // either array may be null.
    virtual void ProcessAudioBlock(const double* const* inputs, double* const* outputs, int nFrames) = 0;
    virtual void OnAudioReset() {}
    // Appends the plug-in's state; returns whether the chunk now holds a state.
    virtual bool SaveStateChunk(ByteChunk& chunk);
    // Reads the plug-in's state from startPos; returns the position after it, or -1.
    virtual int LoadStateChunk(const ByteChunk& chunk, int startPos);
    virtual void OnIdle() {}
    // The plug-in's named presets, for hosts that offer them as a list.
    struct PresetName
    {
        std::string name;
        bool factory = false;
    };
    virtual std::vector<PresetName> listPresetNames() { return {}; }
    // Loads one of them; false when the plug-in has no preset by that name.
    virtual bool loadPresetNamed(const std::string& /*name*/) { return false; }
    // What the plug-in's gain-change meter shows now, in dB (boost above 0, cut below).
    virtual float gainChangeMeterDb() const { return 0.0f; }

    // ---- For the plug-in ---------------------------------------------------------------
    int paramCount() const noexcept { return static_cast<int>(mParams.size()); }
    // Throws std::out_of_range for an index outside 0 .. paramCount() - 1.
    Param& param(int index);
    const Param& param(int index) const;

    const PluginConfig& config() const noexcept { return mConfig; }
    PluginFormat format() const noexcept { return mFormat; }

    // Tells the host a parameter's new normalised value. Off the audio thread the host
    // hears at once; on it the report waits for the next idle tick. Indices outside the
    // parameter slots are ignored.
    void InformHostOfParamChange(int index, double normalized);
    bool hostIdentified() const noexcept { return mHostIdentified.load(); }

    bool isBypassed() const noexcept { return mBypassed.load(); }
    void setBypassed(bool bypassed) noexcept { mBypassed.store(bypassed); }

    double sampleRate() const noexcept { return mSampleRate; }
    int blockSize() const noexcept { return mBlockSize; }
    int connectedInputs() const noexcept { return mConnectedInputs; }
    int connectedOutputs() const noexcept { return mConnectedOutputs; }
    // Tempo of the current block in beats per minute; 0 when the host gives none.
    double hostTempo() const noexcept { return mHostTempo; }

    // Fills the first `count` preset slots not yet in use with the current state
    // (SaveStateChunk), named `name` or kUnnamedPreset when the name is empty.
    void makeDefaultPreset(std::string_view name = {}, int count = 1);
    int presetSlotCount() const noexcept { return static_cast<int>(mPresetSlots.size()); }
    // Throws std::out_of_range for an index outside the preset slots.
    const PresetSlot& presetSlot(int index) const;

    // SPVFD for a parameter. A real value is rounded to the step when stepped, limited to
    // the range and normalised; the normalised value is limited to 0 .. 1. An already
    // normalised value is sent as it is. Indices outside the slots send nothing.
    void sendParamValueToPage(int index, double value, bool normalized);

    // ---- Editor ----------------------------------------------------------------------------
    // A value set on the page: stored (converted, stepped, limited), reported to the host
    // with the normalised value, handed to OnParamValueChanged, stored once more and
    // handed to OnParamChangeUI.
    void setParamFromPage(int index, double normalized) override;
    void beginParamGestureFromPage(int index) override;
    void endParamGestureFromPage(int index) override;
    void midiFromPage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override;
    // Asks the host for an editor window of this size, limited to the configured minimum
    // and maximum; returns the size asked for.
    EditorHostLog::WindowSize resizeEditor(int width, int height);
    // The editor window's size: the configured one until the first resize.
    EditorHostLog::WindowSize editorSize() const noexcept { return mEditorSize; }

    // ---- Host side -----------------------------------------------------------------------
    // Connected channels; refused (false) when no channel layout has that many.
    bool hostSetChannelCounts(int nIn, int nOut);
    // Sets the rate and block size and calls OnAudioReset; refuses a rate that is not
    // finite and positive or a block size below 1.
    bool hostReset(double sampleRate, int blockSize);
    // One block of nFrames (a negative count is ignored); tempo in BPM, 0 for none.
    void hostProcessBlock(const double* const* inputs, double* const* outputs, int nFrames, double tempo = 0.0);
    // A host edit or automation of a parameter, normalised; values outside 0 .. 1 are
    // limited. Refused for an index outside the slots or a value that is not finite.
    bool hostSetParameter(int index, double normalized);
    // The host's state for the instance; false when the plug-in wrote none.
    bool hostSaveState(ByteChunk& state);
    // Restores it; false when the plug-in could not read its part.
    bool hostLoadState(const ByteChunk& state);
    void hostIdentify() noexcept { mHostIdentified.store(true); }
    // The idle timer's tick: sends the page the values the host changed since the last
    // tick, delivers the reports deferred from the audio thread, then OnIdle.
    void hostIdle();
    // The latest parameter reports the host heard, in order (HostReportLog keeps a window).
    std::vector<HostParamReport> hostReports() const { return mHostReports.reports(); }
    void clearHostReports() { mHostReports.clear(); }
    // Gestures, MIDI and window sizes that the editor asked of the host.
    const EditorHostLog& hostEditorLog() const noexcept { return mEditorHostLog; }
    // Attaches the web view and runs the editor initialisation function.
    void hostOpenEditor(WebView& webView);
    // Detaches the web view, then OnEditorClosed.
    void hostCloseEditor();

protected:
    int pageParamCount() const override { return paramCount(); }
    std::string pageParamDescription(int index) const override { return param(index).jsonDescription(index); }

private:
    void applyQueuedHostParams();

    const PluginFormat mFormat;
    const PluginConfig mConfig;
    const ChannelLayouts mChannelLayouts;
    std::vector<Param> mParams;
    std::vector<PresetSlot> mPresetSlots;

    PendingParamValues mQueuedHostParams;
    PendingParamValues mDeferredReports;
    // Parameters the host changed since the last idle tick, from whichever thread; only
    // the flags are used, the page gets the value current at the tick.
    PendingParamValues mHostChangesForPage;
    HostReportLog mHostReports;
    EditorHostLog mEditorHostLog;
    EditorHostLog::WindowSize mEditorSize;

    std::atomic<bool> mHostIdentified{false};
    std::atomic<bool> mBypassed{false};
    double mSampleRate = kDefaultSampleRate;
    int mBlockSize = 0; // none known until the first reset
    int mConnectedInputs = 0;
    int mConnectedOutputs = 0;
    double mHostTempo = 0.0;
};

} // namespace fw
