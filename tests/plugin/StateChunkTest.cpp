/*
 * Tests the plug-in's state chunk, which is a four-byte int32 length followed by compact JSON
 * text. The text lists each parameter by display name and value, then a version. The tests check
 * the exact text form, and a round trip written after foreign bytes. They check matching by name
 * with limiting, the return value for each kind of malformed chunk, and the page refresh after a
 * restore. They also check that VST3 host state carries the bypass. LoadStateChunk returns the
 * position where reading ended, or -1 when the header cannot be used.
 */
#include "PluginFixture.h"

#include <cstring>

#include "support/PageScripts.h"

namespace
{
// The declared length is passed separately, so a test can make the header disagree with the text
// that follows.
fw::ByteChunk chunkWith(const std::string& text, std::int32_t length)
{
    fw::ByteChunk chunk;
    chunk.appendInt32(length);
    chunk.append(text);
    return chunk;
}

fw::ByteChunk chunkWith(const std::string& text)
{
    return chunkWith(text, static_cast<std::int32_t>(text.size()));
}

// Skips the four-byte length, so this assumes the chunk starts at offset 0.
std::string stateText(TarvelTolvesKJ8& plugin)
{
    fw::ByteChunk chunk;
    EXPECT_TRUE(plugin.SaveStateChunk(chunk));
    std::string text(chunk.size() - 4, '\0');
    chunk.read(4, text.data(), static_cast<std::int64_t>(text.size()));
    return text;
}
} // namespace

using StateChunkTest = PluginFixture;

TEST_F(StateChunkTest, TheDocumentListsEverySlotByNameInCompactSortedForm)
{
    const auto plugin = make();
    const std::string text = stateText(*plugin);
    // rfind with position 0 works as a starts-with check.
    EXPECT_EQ(text.rfind(R"({"params":[{"name":"Tolve","value":0.0},{"name":"Mix","value":100.0},)", 0), 0u);
    EXPECT_NE(text.find(R"({"name":"Auto Output","value":1.0},{"name":"","value":0.0},)"), std::string::npos);
    EXPECT_NE(text.find(R"({"name":"Focus LPF Freq","value":18000.0})"), std::string::npos);
    const std::string tail = R"({"name":"Delta","value":0.0}],"version":"2.0.0"})";
    // The version comes after params at the very end, matching sorted keys.
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    fw::ByteChunk chunk;
    plugin->SaveStateChunk(chunk);
    // The length prefix equals the byte count of the JSON text.
    EXPECT_EQ(*chunk.readInt32(0), static_cast<std::int32_t>(text.size()));
}

TEST_F(StateChunkTest, RoundTripRestoresEveryParameterExactlyAndEndsAtTheText)
{
    const auto source = make();
    for (const auto& [index, value] : std::vector<std::pair<int, double>>{
             {kTolve, 37.3}, {kMix, 62.5}, {kAutoOutput, 0.0}, {kOutputGain, -4.4}, {kAttackTime, 12.3},
             {kAutoReleaseMode, 1.0}, {kFocusBellQ, 2.37}, {kFocusLPFFreq, 9000.0}, {kTolveDriveOn, 1.0},
             {kTolveDriveAmount, 33.3}, {kTolveDriveMode, 2.0}, {kDelta, 1.0}})
        setFromUi(*source, index, value);

    fw::ByteChunk chunk;
    chunk.append("framework header");
    // The chunk starts past a foreign header. LoadStateChunk must therefore honour a non-zero
    // start and return the chunk's end.
    const int start = static_cast<int>(chunk.size());
    ASSERT_TRUE(source->SaveStateChunk(chunk));

    const auto target = make();
    EXPECT_EQ(target->LoadStateChunk(chunk, start), static_cast<int>(chunk.size()));
    for (int index = 0; index < 51; ++index)
        EXPECT_EQ(target->param(index).value(), source->param(index).value()) << index;
    EXPECT_EQ(stateText(*target), stateText(*source));
    for (int slot = 0; slot < target->presetSlotCount(); ++slot)
        EXPECT_FALSE(target->presetSlot(slot).used);
}

TEST_F(StateChunkTest, ValuesAreMatchedByNameAndLimited)
{
    const auto plugin = make();
    // Matching is by display name, and names are case-sensitive. "Mix" at 150 is limited to 100,
    // "mix" is ignored, and the two Peak Length entries are applied in order.
    const auto chunk = chunkWith(
        R"({"params":[{"name":"Mix","value":150},{"name":"Detector Mode","value":1.6},)"
        R"({"name":"mix","value":3},{"name":"Peak Length","value":20},{"name":"Peak Length","value":40}]})");
    plugin->LoadStateChunk(chunk, 0);
    EXPECT_EQ(plugin->param(kMix).value(), 100.0);
    // "Detector Mode" lands on kCharacterMode, and 1.6 becomes 2.
    EXPECT_EQ(plugin->param(kCharacterMode).value(), 2.0);
    EXPECT_EQ(plugin->param(kPeakLength).value(), 40.0) << "the later entry wins";
    EXPECT_EQ(plugin->param(kTolve).value(), 0.0) << "parameters not in the document keep their values";
}

TEST_F(StateChunkTest, MalformedChunksApplyNothingOutOfBoundsAndFailSafely)
{
    const std::string good = R"({"params":[{"name":"Tolve","value":50}]})";
    const struct
    {
        const char* what;
        fw::ByteChunk chunk;
        int start;
        int result;
        bool tolveSet; // whether the Tolve entry was applied before the failure
        // States whether preset slot 0 is marked used, and if so, that it carries the name
        // "Empty".
        bool emptyPreset;
    } cases[] = {
        {"fewer than four bytes", [] { fw::ByteChunk c; c.append("ab"); return c; }(), 0, -1, false, true},
        {"negative start", chunkWith(good), -1, -1, false, true},
        {"length zero", chunkWith(good, 0), 0, 4, false, true},
        {"truncated text", chunkWith(good.substr(0, 20), 40), 0, 44, false, true},
        {"huge length", chunkWith(good, 0x7FFFFFFF), 0, -1, false, true},
        {"negative length", chunkWith(good, -8), 0, -1, false, true},
        {"NUL inside", chunkWith(std::string(good) + std::string(1, '\0') + "junk"), 0,
         static_cast<int>(4 + good.size() + 5), true, false},
        {"value is a string", chunkWith(R"({"params":[{"name":"Tolve","value":50},{"name":"Mix","value":"30"}]})"), 0,
         -2, true, true},
        {"value is a boolean", chunkWith(R"({"params":[{"name":"Mix","value":true}]})"), 0, -2, false, true},
        {"entry without a name", chunkWith(R"({"params":[{"value":3}]})"), 0, -2, false, true},
        {"entry that is not an object", chunkWith(R"({"params":[7]})"), 0, -2, false, true},
        {"not JSON", chunkWith("{params"), 0, -2, false, true},
        {"no params", chunkWith(R"({"version":"2.0.0"})"), 0, -2, false, false},
        {"params not an array", chunkWith(R"({"params":{"Tolve":50}})"), 0, -2, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto plugin = make();
        const int result = plugin->LoadStateChunk(c.chunk, c.start);
        // -2 is replaced by each chunk's own size, because the sizes differ from case to case.
        const int expected = c.result == -2 ? static_cast<int>(c.chunk.size()) : c.result;
        EXPECT_EQ(result, expected);
        EXPECT_EQ(plugin->param(kTolve).value(), c.tolveSet ? 50.0 : 0.0);
        // No case may change Mix from its default of 100.
        EXPECT_EQ(plugin->param(kMix).value(), 100.0);
        EXPECT_EQ(plugin->presetSlot(0).used, c.emptyPreset);
        if (c.emptyPreset)
        {
            EXPECT_EQ(plugin->presetSlot(0).name, "Empty");
        }
    }
}

TEST_F(StateChunkTest, RestoreRefreshesThePageWhetherOrNotTheDocumentWasRead)
{
    const auto plugin = make();
    fw::RecordingWebView view;
    openEditor(*plugin, view);
    // Both a valid empty list and text that does not parse must resend all 51 values and exactly
    // one message tagged -2.
    for (const std::string text : {R"({"params":[]})", "nonsense"})
    {
        view.clear();
        plugin->LoadStateChunk(chunkWith(text), 0);
        EXPECT_EQ(pagescripts::countParamValues(view.scripts()), 51) << text;
        EXPECT_EQ(pagescripts::messagesWithTag(view.scripts(), -2).size(), 1u) << text;
    }
}

TEST_F(StateChunkTest, Vst3HostStateCarriesTheBypassAfterThePluginsPart)
{
    const auto source = make(fw::PluginFormat::Vst3);
    source->setBypassed(true);
    setFromUi(*source, kMix, 40.0);
    fw::ByteChunk state;
    // For VST3, the bypass travels in host state together with the plug-in's own part. The target
    // must restore both the bypass and the Mix value.
    ASSERT_TRUE(source->hostSaveState(state));

    const auto target = make(fw::PluginFormat::Vst3);
    ASSERT_TRUE(target->hostLoadState(state));
    EXPECT_TRUE(target->isBypassed());
    EXPECT_EQ(target->param(kMix).value(), 40.0);
}
