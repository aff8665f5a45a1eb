#pragma once

#include <xmmintrin.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/plugin/AudioThreadScope.h"
#include "framework/plugin/PluginBase.h"

namespace testplugin
{

// The configuration the product hands to its base.
inline fw::PluginConfig productConfig()
{
    fw::PluginConfig c;
    c.paramCount = 51;
    c.presetCount = 10;
    c.channelLayouts = "1-1 2-2";
    c.pluginName = c.productName = "TarvelTolvesKJ8";
    c.makerName = "Tarvel";
    c.version = 0x00020000;
    c.latency = 0;
    c.stateAsChunk = true;
    c.hasEditor = true;
    c.editorWidth = 1024;
    c.editorHeight = 768;
    c.editorMinWidth = 341;
    c.editorMinHeight = 256;
    c.editorMaxWidth = 3072;
    c.editorMaxHeight = 2304;
    return c;
}

// A plug-in that records what its base calls. Events have their room reserved up front,
// so recording on the audio thread does not allocate.
class TestPlugin : public fw::PluginBase
{
public:
    static constexpr int kGain = 0; // double -12 .. 12 dB, step 0.1
    static constexpr int kMode = 1; // enum of three options

    enum class Call
    {
        Reset,
        Block,
        ParamChange,
        Idle,
    };

    struct Event
    {
        Call call;
        int value;          // block size at a reset, frames of a block, parameter index
        double paramValue;  // the changed parameter's value
        bool onAudioThread;
    };

    explicit TestPlugin(fw::PluginFormat format) : PluginBase(fw::InstanceInfo{format}, productConfig())
    {
        events.reserve(kEventCapacity);
        param(kGain).initDouble("Gain", 0.0, -12.0, 12.0, 0.1, "dB");
        param(kMode).initEnum("Mode", 0, {"A", "B", "C"});
    }

    void OnAudioReset() override
    {
        csrInReset = _mm_getcsr();
        record(Call::Reset, blockSize());
    }

    void ProcessAudioBlock(const double* const*, double* const*, int nFrames) override
    {
        csrInBlock = _mm_getcsr();
        record(Call::Block, nFrames);
        if (reportFromBlock)
            InformHostOfParamChange(kGain, 0.25);
    }

    void OnParamValueChanged(int index, fw::ParamSource source, int) override
    {
        lastSource = source;
        record(Call::ParamChange, index, param(index).value());
        if (reportParamChanges)
            InformHostOfParamChange(index, param(index).normalized());
    }

    void OnIdle() override
    {
        reportsSeenByIdle = hostReports().size();
        record(Call::Idle, 0);
    }

    void OnEditorClosed() override { ++editorClosedCalls; }

    unsigned csrInReset = 0; // the floating-point control register as the hooks saw it
    unsigned csrInBlock = 0;

    bool SaveStateChunk(fw::ByteChunk& chunk) override
    {
        chunk.appendInt32(static_cast<std::int32_t>(state.size()));
        chunk.append(state);
        return true;
    }

    int LoadStateChunk(const fw::ByteChunk& chunk, int start) override
    {
        if (loadResult)
            return *loadResult;
        const auto size = chunk.readInt32(start);
        if (!size || *size < 0)
            return -1;
        std::string text(static_cast<std::size_t>(*size), '\0');
        if (!chunk.read(start + 4, text.data(), *size))
            return -1;
        state = text;
        return start + 4 + *size;
    }

    std::vector<Event> events;
    std::string state = "state";
    std::optional<int> loadResult;       // forces what LoadStateChunk returns
    bool reportParamChanges = false;     // OnParamValueChanged informs the host
    bool reportFromBlock = false;        // every block informs the host
    std::size_t reportsSeenByIdle = 0;
    int editorClosedCalls = 0;
    fw::ParamSource lastSource = fw::ParamSource::Recall;

private:
    static constexpr std::size_t kEventCapacity = 256;

    void record(Call call, int value, double paramValue = 0.0)
    {
        if (events.size() < kEventCapacity)
            events.push_back({call, value, paramValue, fw::AudioThreadScope::isAudioThread()});
    }
};

} // namespace testplugin
