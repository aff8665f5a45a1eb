#include "PluginFixture.h"

#include <atomic>
#include <cmath>
#include <thread>

#include "editor/MessageTags.h"
#include "support/PageMessages.h"

using CrossThreadTest = PluginFixture;

// The audio thread runs blocks without pause while the user-interface thread does what
// the page and the host do there: edits, automation, presets, idle ticks with meters and
// oscilloscope, state. Run under ThreadSanitizer this is where a missing handover shows;
// here it checks that the audio stays finite and the last edit lands.
TEST_F(CrossThreadTest, AudioRunsWhileTheUserInterfaceEditsLoadsAndIdles)
{
    const auto plugin = make(fw::PluginFormat::Vst3);
    start(*plugin, 2, 2, 48000.0, 256);
    plugin->hostIdentify();
    fw::RecordingWebView view;
    plugin->hostOpenEditor(view);
    plugin->OnPageMessage(pagemessages::kJsReady);

    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<double> inL(256), inR(256), outL(256), outR(256);
        for (int n = 0; !stop.load(); ++n)
        {
            for (std::size_t i = 0; i < inL.size(); ++i)
            {
                inL[i] = (n % 8 == 0 ? 0.9 : 0.1) * std::sin(0.07 * static_cast<double>(i));
                inR[i] = 0.5 * inL[i];
            }
            const double* in[2] = {inL.data(), inR.data()};
            double* out[2] = {outL.data(), outR.data()};
            plugin->hostProcessBlock(in, out, 256, 124.0);
            for (std::size_t i = 0; i < outL.size(); ++i)
                if (!std::isfinite(outL[i]) || !std::isfinite(outR[i]))
                    finite.store(false);
            blocks.fetch_add(1);
        }
    });

    const auto waitForBlocks = [&](int more) {
        const int target = blocks.load() + more;
        while (blocks.load() < target)
            std::this_thread::yield();
    };
    for (int round = 0; round < 12; ++round)
    {
        plugin->OnPageMessage(pagemessages::spvfui(kTolve, (round % 5) / 4.0));
        plugin->hostSetParameter(kMix, (round % 3) / 2.0);
        plugin->OnPageMessage(pagemessages::samfui(kMsgLoadPreset, round % 2 == 0 ? "Heavy Smash" : "Snare Crack", 8));
        plugin->OnPageMessage(pagemessages::samfui(kMsgSetBypass, round % 4 == 3 ? "1" : "0"));
        fw::ByteChunk state;
        plugin->hostSaveState(state);
        plugin->hostIdle();
        waitForBlocks(2);
    }
    setFromUi(*plugin, kMix, 42.0);
    waitForBlocks(2);
    stop.store(true);
    audio.join();
    plugin->hostIdle();
    plugin->hostCloseEditor();

    EXPECT_TRUE(finite.load());
    EXPECT_DOUBLE_EQ(plugin->engine(0).mix(), 0.42);
    EXPECT_DOUBLE_EQ(plugin->engine(1).mix(), 0.42);
}
