#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/TolvesEngine.h"
#include "engine/TolvesEnginePair.h"
#include "framework/plugin/PluginBase.h"
#include "platform/HostContextMenu.h"
#include "plugin/FiniteInputs.h"
#include "plugin/ParamChangeQueue.h"
#include "presets/ParamId.h"
#include "presets/Preferences.h"
#include "presets/Preset.h"
#include "presets/PresetManager.h"

// The plug-in: two channel engines behind the framework's hooks, the parameter
// table with its automatic output gain, the host state, presets and preferences,
// and the plug-in's side of the editor.
class TarvelTolvesKJ8 final : public fw::PluginBase
{
public:
    static constexpr int kNumEngines = 2;
    // Without audio processing for longer than this, idle ticks scroll silence into the
    // oscilloscope, kSilenceFillPoints per engine and tick, so that it keeps moving.
    static constexpr std::int64_t kSilenceAfterNs = 100'000'000;
    static constexpr int kSilenceFillPoints = 40;

    // Nanoseconds of the monotonic clock that the engines stamp their processing with.
    using MonotonicClock = std::function<std::int64_t()>;

    explicit TarvelTolvesKJ8(const fw::InstanceInfo& info);
    ~TarvelTolvesKJ8() override;

    // ---- Framework hooks -----------------------------------------------------------------
    void OnEditorOpened() override;
    void OnEditorClosed() override;
    void OnParamValueChanged(int index, fw::ParamSource source, int sampleOffset) override;
    void OnParamChangeUI(int index, fw::ParamSource source) override;
    bool SaveStateChunk(fw::ByteChunk& chunk) override;
    int LoadStateChunk(const fw::ByteChunk& chunk, int startPos) override;
    void OnIdle() override;
    bool OnArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* data) override;
    void OnContextMenuFromUI(int paramIdx, float x, float y, float dpr) override;
    std::vector<PresetName> listPresetNames() override;
    bool loadPresetNamed(const std::string& name) override;
    float gainChangeMeterDb() const override { return mBoostMeter.load(); }
    void ProcessAudioBlock(const double* const* inputs, double* const* outputs, int nFrames) override;
    void OnAudioReset() override;

    // ---- Parameters ----------------------------------------------------------------------
    void applyParam(int index);
    void applyAllParams();
    void updateAutoOutputGain();

    // ---- Presets and preferences -----------------------------------------------------------
    Preferences LoadPreferences() const;
    bool SavePreferences(Preferences preferences) const;
    void loadStartupPreset();
    void loadPresetByName(const std::string& name);
    void applyPreset(const Preset& preset);
    Preset capturePreset() const;
    void sendPresetList();

    // ---- Editor --------------------------------------------------------------------------
    void sendPlugInfoAndParams();
    void sendBypassState(bool bypassed);
    // Builds the waveform document from both engines' oscilloscope rings and leaves its
    // text for the idle tick to send.
    void _ShipScopeBuffer();
    // Replaces the clock the idle updates compare the engines' processing time with;
    // an empty one puts the steady clock back.
    void setMonotonicClock(MonotonicClock clock);

    // ---- Read-only views for hosts and tests -----------------------------------------------
    const TolvesEngine& engine(int index) const { return mEngines.at(static_cast<std::size_t>(index)); }
    const std::string& selectedPreset() const noexcept { return mSelectedPreset; }
    const Preferences& preferences() const noexcept { return mPreferences; }
    const std::string& settingsFolder() const noexcept { return mSettingsFolder; }
    bool editorOpen() const noexcept { return mEditorOpen.load(); }
    struct Meters
    {
        float inL, inR, outL, outR, boost;
    };
    Meters meters() const noexcept;

private:
    void applyParamToEngines(int index) noexcept;
    void drainParamChanges() noexcept;
    // Parameter changes reach the engines directly on the audio thread and while the
    // plug-in is being built; from other threads they are queued for the next block.
    bool mayTouchEngines() const noexcept;
    void sendOutputGainState();
    void sendAllParamValuesToPage();
    void resetAllParamsToDefaults();
    // Without a settings folder the factory table in memory stands in for the preset files.
    static bool findFactoryPreset(const std::string& name, Preset& preset);
    static std::int64_t steadyNanoseconds() noexcept;
    void loadPresetFromPage(const std::string& name);
    void savePresetFromPage(const std::string& name);
    void scrollSilenceWhenStopped();
    void sendMeters();

    int mAppliedSampleRate = 44100;
    int mAppliedBlockSize = 0;
    std::atomic<int> mOutputChannels{2};
    std::string mSettingsFolder;
    Preferences mPreferences;
    std::unique_ptr<PresetManager> mPresetManager;
    std::string mSelectedPreset;
    std::array<TolvesEngine, kNumEngines> mEngines;
    TolvesEnginePair mEnginePair;
    std::array<std::vector<float>, 5> mScopeScratch;
    std::vector<double> mMonoInput;
    FiniteInputs<kNumEngines> mFiniteInputs;
    std::mutex mPendingMutex;
    std::string mPendingMessage;
    bool mPendingMessageReady = false;
    // The waveform text being built and the one being sent. With mPendingMessage they
    // pass three buffers around, so the large text of every tick is not allocated anew.
    std::string mWaveformText;
    std::string mOutgoingMessage;
    std::atomic<float> mMeterInL{0.0f};
    std::atomic<float> mMeterInR{0.0f};
    std::atomic<float> mMeterOutL{0.0f};
    std::atomic<float> mMeterOutR{0.0f};
    std::atomic<float> mBoostMeter{0.0f};
    std::atomic<bool> mEditorOpen{false};
    bool mLastBypassSent = false;
    MonotonicClock mMonotonicClock = steadyNanoseconds;

    // The host's parameter menus (VST3 only); keeps what the framework's view creation sends.
    HostContextMenu mHostContextMenu;

    ParamChangeQueue mParamChanges;
    bool mConstructing = true;
    // An output-gain report made on the audio thread, sent by the next idle tick.
    std::atomic<bool> mOutputGainStatePending{false};
};
