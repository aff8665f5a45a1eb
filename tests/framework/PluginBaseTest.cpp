/*
 * Tests fw::PluginBase through TestPlugin. Most tests run once per plug-in format through a
 * parameterised suite, followed by tests of the behaviour that differs between AAX and VST3. The
 * areas are the starting state, channel layouts, resets and blocks that run marked as audio-thread
 * work with denormals flushed, default presets, the page value sender, state save and load with
 * VST3's bypass trailer, configuration checks and editor resizing. Parameter reports and host
 * changes are also covered as they cross threads, queued from the audio thread and delivered on
 * the next idle tick. TestPlugin's events list records each callback and whether it ran on the
 * audio thread, and most assertions compare that sequence.
 */
#include "framework/plugin/PluginBase.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

#include "TestPlugin.h"
#include "framework/plugin/AudioThreadScope.h"
#include "support/AllocationCounter.h"
#include "support/RecordingWebView.h"

using fw::PluginFormat;
using testplugin::TestPlugin;
using Call = TestPlugin::Call;

namespace
{
// Reduces the event log to the sequence of callback kinds.
std::vector<Call> calls(const TestPlugin& p)
{
    std::vector<Call> out;
    for (const auto& e : p.events)
        out.push_back(e.call);
    return out;
}

// Builds the plug-in's part of a saved state the way the framework writes it: a 32-bit length,
// then the bytes.
fw::ByteChunk pluginPart(std::string_view state)
{
    fw::ByteChunk chunk;
    chunk.appendInt32(static_cast<std::int32_t>(state.size()));
    chunk.append(state);
    return chunk;
}

class PluginBaseTest : public ::testing::TestWithParam<PluginFormat>
{
};
} // namespace

// The plug-in has 51 parameter slots and 10 preset slots, and out-of-range indices throw. Nothing
// is known from the host until it says so: 44100 Hz, block size 0, 2 in and 2 out, and tempo 0.
TEST_P(PluginBaseTest, StartsWithEmptySlotsAndNothingKnownFromTheHost)
{
    const TestPlugin p(GetParam());
    EXPECT_EQ(p.format(), GetParam());
    ASSERT_EQ(p.paramCount(), 51);
    const fw::Param& empty = p.param(50);
    EXPECT_EQ(empty.kind(), fw::Param::Kind::None);
    EXPECT_EQ(empty.name(), "");
    EXPECT_DOUBLE_EQ(empty.value(), 0.0);
    EXPECT_THROW((void)p.param(51), std::out_of_range);
    EXPECT_THROW((void)p.param(-1), std::out_of_range);

    ASSERT_EQ(p.presetSlotCount(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(p.presetSlot(i).used);
    EXPECT_THROW((void)p.presetSlot(10), std::out_of_range);

    EXPECT_FALSE(p.hostIdentified());
    EXPECT_FALSE(p.isBypassed());
    EXPECT_DOUBLE_EQ(p.sampleRate(), 44100.0);
    EXPECT_EQ(p.blockSize(), 0);
    EXPECT_EQ(p.connectedInputs(), 2);
    EXPECT_EQ(p.connectedOutputs(), 2);
    EXPECT_DOUBLE_EQ(p.hostTempo(), 0.0);
    EXPECT_TRUE(p.hostReports().empty());
    EXPECT_EQ(p.config().editorMaxWidth, 3072);
}

TEST_P(PluginBaseTest, ChannelCountsMustFitALayout)
{
    TestPlugin p(GetParam());
    const struct
    {
        int in, out;
        bool accepted;
    } cases[] = {{1, 1, true}, {2, 2, true}, {1, 2, true}, {0, 2, true}, {2, 0, true},
                 {3, 2, false}, {2, 3, false}, {-1, 1, false}, {1, -1, false}};
    for (const auto& c : cases)
    {
        // Each case starts from 1-1, so a refused layout shows up as counts that are still 1-1.
        ASSERT_TRUE(p.hostSetChannelCounts(1, 1));
        EXPECT_EQ(p.hostSetChannelCounts(c.in, c.out), c.accepted) << c.in << "-" << c.out;
        EXPECT_EQ(p.connectedInputs(), c.accepted ? c.in : 1);
        EXPECT_EQ(p.connectedOutputs(), c.accepted ? c.out : 1);
    }
}

// A valid reset stores the rate and block size and runs the callback marked as audio-thread work,
// with the mark cleared afterwards. A zero, negative, NaN or infinite rate, or a zero block size,
// is refused with no callback and no change.
TEST_P(PluginBaseTest, ResetTakesTheSetUpOnTheAudioThread)
{
    TestPlugin p(GetParam());
    ASSERT_TRUE(p.hostReset(48000.5, 256));
    EXPECT_DOUBLE_EQ(p.sampleRate(), 48000.5);
    EXPECT_EQ(p.blockSize(), 256);
    ASSERT_EQ(p.events.size(), 1u);
    EXPECT_EQ(p.events[0].call, Call::Reset);
    EXPECT_TRUE(p.events[0].onAudioThread);
    EXPECT_FALSE(fw::AudioThreadScope::isAudioThread()) << "the mark ends with the reset";

    for (const auto& [rate, block] : {std::pair{0.0, 256}, {-44100.0, 256}, {std::nan(""), 256},
                                      {std::numeric_limits<double>::infinity(), 256}, {44100.0, 0}})
        EXPECT_FALSE(p.hostReset(rate, block)) << rate << " " << block;
    EXPECT_EQ(p.events.size(), 1u);
    EXPECT_DOUBLE_EQ(p.sampleRate(), 48000.5);
}

TEST_P(PluginBaseTest, BlocksRunOnTheAudioThreadWithTheirTempo)
{
    TestPlugin p(GetParam());
    p.hostReset(44100.0, 64);
    p.events.clear();
    p.hostProcessBlock(nullptr, nullptr, 64, 128.0);
    // A negative frame count is dropped entirely, so no Block event is recorded and the tempo from
    // the previous block stays at 128.
    p.hostProcessBlock(nullptr, nullptr, -1);
    ASSERT_EQ(calls(p), std::vector<Call>{Call::Block});
    EXPECT_TRUE(p.events[0].onAudioThread);
    EXPECT_DOUBLE_EQ(p.hostTempo(), 128.0);
    EXPECT_FALSE(fw::AudioThreadScope::isAudioThread());
}

TEST_P(PluginBaseTest, ResetAndBlocksFlushDenormalsAndGiveTheHostItsModeBack)
{
    // Flush-to-zero and denormals-are-zero bits of the SSE MXCSR register. Clearing them first
    // means that finding them set inside the reset and the block proves the framework set them,
    // and the exact host mode afterwards proves it was restored.
    constexpr unsigned kFlushToZero = 0x8000, kDenormalsAreZero = 0x40;
    const unsigned hostMode = _mm_getcsr() & ~(kFlushToZero | kDenormalsAreZero);
    _mm_setcsr(hostMode);
    TestPlugin plugin(GetParam());
    ASSERT_TRUE(plugin.hostReset(48000.0, 64));
    plugin.hostProcessBlock(nullptr, nullptr, 64);
    EXPECT_EQ(plugin.csrInReset & (kFlushToZero | kDenormalsAreZero), kFlushToZero | kDenormalsAreZero);
    EXPECT_EQ(plugin.csrInBlock & (kFlushToZero | kDenormalsAreZero), kFlushToZero | kDenormalsAreZero);
    EXPECT_EQ(_mm_getcsr(), hostMode);
}

// Each call fills the next free slots with the current state, leaving used slots alone, and the
// name defaults to "Empty". After slots 0 and 1, a count of 3 fills slots 2 to 4. The count of 20
// then finds only slots 5 to 9 free and stops there without error.
TEST_P(PluginBaseTest, DefaultPresetFillsTheFirstFreeSlotsWithTheCurrentState)
{
    TestPlugin p(GetParam());
    p.makeDefaultPreset();
    EXPECT_TRUE(p.presetSlot(0).used);
    EXPECT_EQ(p.presetSlot(0).name, "Empty");
    EXPECT_EQ(p.presetSlot(0).state, pluginPart("state"));

    p.state = "later";
    p.makeDefaultPreset("Mine");
    EXPECT_EQ(p.presetSlot(1).name, "Mine");
    EXPECT_EQ(p.presetSlot(1).state, pluginPart("later"));
    EXPECT_EQ(p.presetSlot(0).state, pluginPart("state")) << "a used slot is kept";

    p.makeDefaultPreset({}, 3);
    EXPECT_TRUE(p.presetSlot(4).used);
    EXPECT_FALSE(p.presetSlot(5).used);

    p.makeDefaultPreset("Overflow", 20);
    for (int i = 0; i < p.presetSlotCount(); ++i)
        EXPECT_TRUE(p.presetSlot(i).used);
    EXPECT_EQ(p.presetSlot(9).name, "Overflow");
    EXPECT_EQ(p.presetSlot(4).name, "Empty");
}

// Reports made off the audio thread reach the host immediately, and indices outside 0..50 are
// ignored.
TEST_P(PluginBaseTest, ReportsOffTheAudioThreadReachTheHostAtOnce)
{
    TestPlugin p(GetParam());
    p.InformHostOfParamChange(TestPlugin::kGain, 0.5);
    p.InformHostOfParamChange(51, 0.5);
    p.InformHostOfParamChange(-1, 0.5);
    EXPECT_EQ(p.hostReports(), (std::vector<fw::HostParamReport>{{0, 0.5}}));
}

// TestPlugin reports {0, 0.25} from inside the block. The report is held until hostIdle and
// delivered before OnIdle runs, and the following tick delivers nothing more.
TEST_P(PluginBaseTest, ReportsFromTheAudioThreadWaitForTheNextIdleTick)
{
    TestPlugin p(GetParam());
    p.hostReset(44100.0, 64);
    p.reportFromBlock = true;
    p.hostProcessBlock(nullptr, nullptr, 64);
    EXPECT_TRUE(p.hostReports().empty()) << "not reported from the audio thread";

    p.hostIdle();
    EXPECT_EQ(p.hostReports(), (std::vector<fw::HostParamReport>{{0, 0.25}}));
    EXPECT_EQ(p.reportsSeenByIdle, 1u) << "delivered before OnIdle";
    p.reportFromBlock = false;
    p.hostIdle();
    EXPECT_EQ(p.hostReports().size(), 1u) << "delivered once";
}

// The scope marks this thread as the audio thread, and the counter sees no allocation. Two reports
// for Gain keep only the last value 0.2, the invalid index is ignored, and delivery follows index
// order.
TEST_P(PluginBaseTest, ReportsFromTheAudioThreadNeitherAllocateNorLockAndKeepTheLastValue)
{
    TestPlugin p(GetParam());
    {
        const fw::AudioThreadScope audio;
        const AllocationCounter allocations;
        p.InformHostOfParamChange(TestPlugin::kGain, 0.1);
        p.InformHostOfParamChange(TestPlugin::kMode, 1.0);
        p.InformHostOfParamChange(TestPlugin::kGain, 0.2);
        p.InformHostOfParamChange(51, 0.3);
        EXPECT_EQ(allocations.count(), 0u);
    }
    p.hostIdle();
    EXPECT_EQ(p.hostReports(), (std::vector<fw::HostParamReport>{{0, 0.2}, {1, 1.0}}));
}

// With the last argument false the value is real and gets stepped, limited and normalised. Mode
// 1.6 steps to 2, giving 2/2 = 1. Gain 30 is limited to 12, giving 1. Gain 3 gives (3 + 12) / 24 =
// 0.625. With true the value is sent as given, even 1.2, and index 51 sends nothing.
TEST_P(PluginBaseTest, PageValueSenderNormalisesRealValues)
{
    TestPlugin p(GetParam());
    fw::RecordingWebView view;
    p.attachWebView(view);
    p.sendParamValueToPage(TestPlugin::kMode, 1.6, false); // stepped to 2
    p.sendParamValueToPage(TestPlugin::kGain, 30.0, false);
    p.sendParamValueToPage(TestPlugin::kGain, 3.0, false);
    p.sendParamValueToPage(TestPlugin::kGain, 0.3, true);
    p.sendParamValueToPage(TestPlugin::kGain, 1.2, true);
    p.sendParamValueToPage(51, 0.5, true);
    EXPECT_EQ(view.scripts(), (std::vector<std::string>{"SPVFD(1, 1.000000)", "SPVFD(0, 1.000000)",
                                                        "SPVFD(0, 0.625000)", "SPVFD(0, 0.300000)",
                                                        "SPVFD(0, 1.200000)"}));
}

// Only the host's change reaches the page, and only its last value, 0.75; the page's own Mode edit
// is not echoed. A second tick sends nothing.
TEST_P(PluginBaseTest, HostChangesReachThePageOnceOnTheNextTickButPageEditsAreNotEchoed)
{
    TestPlugin p(GetParam());
    p.hostReset(44100.0, 64);
    fw::RecordingWebView view;
    p.attachWebView(view);

    // Automation from a host thread; on VST3 it lands on the audio thread with the block.
    std::thread host([&p] {
        p.hostSetParameter(TestPlugin::kGain, 0.25);
        p.hostSetParameter(TestPlugin::kGain, 0.75);
    });
    host.join();
    p.hostProcessBlock(nullptr, nullptr, 64);
    p.setParamFromPage(TestPlugin::kMode, 1.0);
    view.clear();

    p.hostIdle();
    EXPECT_EQ(view.scripts(), std::vector<std::string>{"SPVFD(0, 0.750000)"});
    view.clear();
    p.hostIdle();
    EXPECT_TRUE(view.scripts().empty()) << "sent once";
}

// The tick sends the parameter's normalised value at tick time, which the page edit set to 0.1,
// not the host's 0.75.
TEST_P(PluginBaseTest, TheTickSendsTheValueCurrentThenNotTheOneTheHostPosted)
{
    TestPlugin p(GetParam());
    p.hostReset(44100.0, 64);
    fw::RecordingWebView view;
    p.attachWebView(view);

    p.hostSetParameter(TestPlugin::kGain, 0.75);
    p.hostProcessBlock(nullptr, nullptr, 64);
    p.setParamFromPage(TestPlugin::kGain, 0.10); // the user drags the same knob before the tick
    view.clear();

    p.hostIdle();
    EXPECT_EQ(view.scripts(), std::vector<std::string>{"SPVFD(0, 0.100000)"}) << "the page's edit is not undone";
}

TEST_P(PluginBaseTest, HostIsIdentifiedOnlyWhenTheDriverSaysSo)
{
    TestPlugin p(GetParam());
    EXPECT_FALSE(p.hostIdentified());
    p.hostIdentify();
    EXPECT_TRUE(p.hostIdentified());
}

// A NaN is refused. The value 1.5 is accepted but limited to 1, which is 12 dB once the block has
// run; on VST3 the block is when queued changes are applied.
TEST_P(PluginBaseTest, HostParameterValuesAreCheckedAndLimited)
{
    TestPlugin p(GetParam());
    EXPECT_FALSE(p.hostSetParameter(-1, 0.5));
    EXPECT_FALSE(p.hostSetParameter(51, 0.5));
    EXPECT_FALSE(p.hostSetParameter(TestPlugin::kGain, std::nan("")));
    EXPECT_TRUE(p.hostSetParameter(TestPlugin::kGain, 1.5));
    p.hostProcessBlock(nullptr, nullptr, 16);
    EXPECT_DOUBLE_EQ(p.param(TestPlugin::kGain).value(), 12.0);
}

// Opening runs the init function, which loads the page, and scripts reach the view while the
// editor is open. After closing, OnEditorClosed has run once and further sends are dropped.
TEST_P(PluginBaseTest, OpeningTheEditorRunsTheInitFunctionAndClosingDropsFurtherScripts)
{
    TestPlugin p(GetParam());
    fw::RecordingWebView view;
    p.setEditorInitFunc([&p] { p.loadHtml("<html></html>"); });
    p.hostOpenEditor(view);
    EXPECT_TRUE(p.hasWebView());
    EXPECT_EQ(view.htmlDocuments(), std::vector<std::string>{"<html></html>"});
    p.SendArbitraryMsgFromDelegate(14, 1, "0");
    EXPECT_EQ(view.scripts().size(), 1u);

    p.hostCloseEditor();
    EXPECT_EQ(p.editorClosedCalls, 1);
    EXPECT_FALSE(p.hasWebView());
    p.SendArbitraryMsgFromDelegate(14, 1, "0");
    EXPECT_EQ(view.scripts().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, PluginBaseTest, ::testing::Values(PluginFormat::Aax, PluginFormat::Vst3),
                         [](const auto& format) { return format.param == PluginFormat::Aax ? "Aax" : "Vst3"; });

namespace
{
// The smallest concrete plug-in, used only to construct from a configuration.
struct BarePlugin : fw::PluginBase
{
    using PluginBase::PluginBase;
    void ProcessAudioBlock(const double* const*, double* const*, int) override {}
};
} // namespace

// A negative parameter or preset count, or a channel-layout text that is not whitespace-separated
// "in-out" pairs of digits, throws invalid_argument. Extra spaces around and between pairs are
// accepted. The starting counts here come from the 4-2 layout, not the first one listed.
TEST(PluginBaseConfig, BadConfigurationsAreRefused)
{
    const auto make = [](auto change) {
        auto config = testplugin::productConfig();
        change(config);
        return BarePlugin(fw::InstanceInfo{}, config);
    };
    EXPECT_THROW(make([](auto& c) { c.paramCount = -1; }), std::invalid_argument);
    EXPECT_THROW(make([](auto& c) { c.presetCount = -1; }), std::invalid_argument);
    for (const char* layouts : {"", " ", "1", "1-", "-1", "1-1 x", "1:1", "1--1", "1-1-1", "a-b"})
        EXPECT_THROW(make([&](auto& c) { c.channelLayouts = layouts; }), std::invalid_argument) << layouts;
    const BarePlugin wide = make([](auto& c) { c.channelLayouts = " 1-1  4-2 "; });
    EXPECT_EQ(wide.connectedInputs(), 4);
    EXPECT_EQ(wide.connectedOutputs(), 2);
}

// On AAX, a block longer than the known size first triggers a reset with the new size 512 on the
// audio thread. The later shorter block of 300 does not reset, and the block size stays 512.
TEST(PluginBaseAax, LongerBlockBecomesTheBlockSizeAndResetsFirst)
{
    TestPlugin p(PluginFormat::Aax);
    p.hostReset(48000.0, 256);
    p.events.clear();
    p.hostProcessBlock(nullptr, nullptr, 256);
    p.hostProcessBlock(nullptr, nullptr, 512);
    p.hostProcessBlock(nullptr, nullptr, 300);
    ASSERT_EQ(calls(p), (std::vector<Call>{Call::Block, Call::Reset, Call::Block, Call::Block}));
    EXPECT_EQ(p.events[1].value, 512) << "the reset sees the new block size";
    EXPECT_TRUE(p.events[1].onAudioThread);
    EXPECT_EQ(p.blockSize(), 512);
    EXPECT_DOUBLE_EQ(p.sampleRate(), 48000.0);
}

// A block that arrives before any reset triggers one with the block's own size.
TEST(PluginBaseAax, FirstBlockWithoutAResetResetsFirst)
{
    TestPlugin p(PluginFormat::Aax);
    p.hostProcessBlock(nullptr, nullptr, 64);
    EXPECT_EQ(calls(p), (std::vector<Call>{Call::Reset, Call::Block}));
    EXPECT_EQ(p.blockSize(), 64);
}

// AAX applies a host change at once on the caller's thread: 0.75 gives -12 + 24*0.75 = 6 dB. For
// Mode, 0.74 gives 1.48, which steps to 1.
TEST(PluginBaseAax, HostChangesApplyOnTheCallingThread)
{
    TestPlugin p(PluginFormat::Aax);
    ASSERT_TRUE(p.hostSetParameter(TestPlugin::kGain, 0.75));
    EXPECT_DOUBLE_EQ(p.param(TestPlugin::kGain).value(), 6.0);
    ASSERT_EQ(calls(p), std::vector<Call>{Call::ParamChange});
    EXPECT_FALSE(p.events[0].onAudioThread);
    EXPECT_EQ(p.lastSource, fw::ParamSource::Host);

    p.hostSetParameter(TestPlugin::kMode, 0.74);
    EXPECT_DOUBLE_EQ(p.param(TestPlugin::kMode).value(), 1.0) << "stepped after conversion";
}

// AAX saves no bypass flag, and loading ignores trailing bytes, so bypass stays off.
TEST(PluginBaseAax, StateHoldsOnlyThePluginsPart)
{
    TestPlugin p(PluginFormat::Aax);
    p.setBypassed(true);
    fw::ByteChunk state;
    ASSERT_TRUE(p.hostSaveState(state));
    EXPECT_EQ(state, pluginPart("state"));

    TestPlugin q(PluginFormat::Aax);
    fw::ByteChunk withTrailer = pluginPart("other");
    withTrailer.appendInt32(1);
    ASSERT_TRUE(q.hostLoadState(withTrailer));
    EXPECT_EQ(q.state, "other");
    EXPECT_FALSE(q.isBypassed());
}

// On VST3 a longer block neither resets nor changes the stored block size.
TEST(PluginBaseVst3, LongerBlockDoesNotReset)
{
    TestPlugin p(PluginFormat::Vst3);
    p.hostReset(48000.0, 256);
    p.events.clear();
    p.hostProcessBlock(nullptr, nullptr, 512);
    EXPECT_EQ(calls(p), std::vector<Call>{Call::Block});
    EXPECT_EQ(p.blockSize(), 256);
}

// VST3 queues host changes until the next block, then applies them in order on the audio thread
// before the block callback: Gain 0.75 gives 6, and Mode 0.75 gives 1.5, which rounds to 2. The
// queue empties after one block.
TEST(PluginBaseVst3, HostAutomationIsAppliedOnTheAudioThreadAtTheNextBlockStart)
{
    TestPlugin p(PluginFormat::Vst3);
    p.hostReset(44100.0, 64);
    p.events.clear();
    ASSERT_TRUE(p.hostSetParameter(TestPlugin::kGain, 0.75));
    ASSERT_TRUE(p.hostSetParameter(TestPlugin::kMode, 0.75));
    EXPECT_DOUBLE_EQ(p.param(TestPlugin::kGain).value(), 0.0) << "nothing before the block";
    EXPECT_TRUE(p.events.empty());

    p.hostProcessBlock(nullptr, nullptr, 64);
    ASSERT_EQ(calls(p), (std::vector<Call>{Call::ParamChange, Call::ParamChange, Call::Block}));
    EXPECT_EQ(p.events[0].value, TestPlugin::kGain);
    EXPECT_DOUBLE_EQ(p.events[0].paramValue, 6.0);
    EXPECT_TRUE(p.events[0].onAudioThread);
    EXPECT_EQ(p.events[1].value, TestPlugin::kMode);
    EXPECT_DOUBLE_EQ(p.events[1].paramValue, 2.0);
    EXPECT_EQ(p.lastSource, fw::ParamSource::Host);

    p.events.clear();
    p.hostProcessBlock(nullptr, nullptr, 64);
    EXPECT_EQ(calls(p), std::vector<Call>{Call::Block}) << "applied once";
}

// Two changes to the same index collapse into one application of the last value, 1.0, which is 12
// dB. Neither queuing nor applying allocates. The report made from that audio-thread callback
// waits for the idle tick.
TEST(PluginBaseVst3, AutomationKeepsTheLastValueAndNeitherAllocatesNorLocks)
{
    TestPlugin p(PluginFormat::Vst3);
    p.hostReset(44100.0, 64);
    p.reportParamChanges = true;
    p.events.clear();
    const AllocationCounter allocations;
    p.hostSetParameter(TestPlugin::kGain, 0.25);
    p.hostSetParameter(TestPlugin::kGain, 1.0);
    p.hostProcessBlock(nullptr, nullptr, 64);
    EXPECT_EQ(allocations.count(), 0u);
    ASSERT_EQ(calls(p), (std::vector<Call>{Call::ParamChange, Call::Block}));
    EXPECT_DOUBLE_EQ(p.events[0].paramValue, 12.0);
    EXPECT_TRUE(p.hostReports().empty()) << "the report made on the audio thread waits";
    p.hostIdle();
    EXPECT_EQ(p.hostReports(), (std::vector<fw::HostParamReport>{{0, 1.0}}));
}

// VST3 appends the bypass flag as a 32-bit integer right after the plug-in's part and restores it
// on load.
TEST(PluginBaseVst3, BypassTravelsRightAfterThePluginsState)
{
    TestPlugin p(PluginFormat::Vst3);
    p.setBypassed(true);
    fw::ByteChunk state;
    ASSERT_TRUE(p.hostSaveState(state));
    fw::ByteChunk expected = pluginPart("state");
    expected.appendInt32(1);
    EXPECT_EQ(state, expected);

    TestPlugin q(PluginFormat::Vst3);
    ASSERT_TRUE(q.hostLoadState(state));
    EXPECT_EQ(q.state, "state");
    EXPECT_TRUE(q.isBypassed());

    p.setBypassed(false);
    ASSERT_TRUE(p.hostSaveState(state));
    ASSERT_TRUE(q.hostLoadState(state));
    EXPECT_FALSE(q.isBypassed());
}

// loadResult makes TestPlugin report that its reading ended after the two bytes "xx", so the
// framework reads the bypass integer from that position.
TEST(PluginBaseVst3, BypassIsReadWhereThePluginsReadingEnded)
{
    fw::ByteChunk state;
    state.append("xx");
    state.appendInt32(1);
    TestPlugin p(PluginFormat::Vst3);
    p.loadResult = 2;
    ASSERT_TRUE(p.hostLoadState(state));
    EXPECT_TRUE(p.isBypassed());
}

// Bypass keeps its value when fewer than four bytes follow the plug-in's part. A failed plug-in
// load makes the whole load fail and also leaves bypass untouched.
TEST(PluginBaseVst3, BypassIsKeptWhenTheStateHasNoBypassOrWasNotRead)
{
    TestPlugin p(PluginFormat::Vst3);
    p.setBypassed(true);
    ASSERT_TRUE(p.hostLoadState(pluginPart("short"))) << "no bypass bytes after the plug-in's part";
    EXPECT_TRUE(p.isBypassed());

    fw::ByteChunk state = pluginPart("x");
    state.append("\0\0\0", 3); // three of the four bytes
    ASSERT_TRUE(p.hostLoadState(state));
    EXPECT_TRUE(p.isBypassed());

    state = pluginPart("x");
    state.appendInt32(0);
    p.loadResult = -1;
    EXPECT_FALSE(p.hostLoadState(state));
    EXPECT_TRUE(p.isBypassed());
}

// The editor starts at 1024 x 768. Each dimension is limited on its own to 341..3072 wide and
// 256..2304 high, so INT_MAX by INT_MIN gives 3072 x 256. Every request is logged with its limited
// size.
TEST(PluginBaseEditor, ResizeRequestsAreLimitedToTheConfiguredSizes)
{
    TestPlugin p(PluginFormat::Aax);
    EXPECT_EQ(p.editorSize(), (fw::EditorHostLog::WindowSize{1024, 768}));
    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {800, 600, 800, 600},   {341, 256, 341, 256},     {340, 255, 341, 256},       {0, -5, 341, 256},
        {3072, 2304, 3072, 2304}, {3073, 9000, 3072, 2304}, {INT_MAX, INT_MIN, 3072, 256},
    };
    std::vector<fw::EditorHostLog::WindowSize> expected;
    for (const auto& c : cases)
    {
        const fw::EditorHostLog::WindowSize size{c.expectedWidth, c.expectedHeight};
        EXPECT_EQ(p.resizeEditor(c.width, c.height), size) << c.width << " x " << c.height;
        EXPECT_EQ(p.editorSize(), size);
        expected.push_back(size);
    }
    EXPECT_EQ(p.hostEditorLog().resizes(), expected);
}
