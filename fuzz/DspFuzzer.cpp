// The signal processors driven by a program read from the input: its first byte picks a
// processor, the bytes after it are setter calls with any value (NaN, infinities, huge,
// negative, zero), sample-rate changes and blocks of any length holding any samples.
// Then a clean tail: working settings and a plain signal, whose output must be finite,
// since no input or setting may leave a processor broken. Neither reset nor a rate
// change is part of the tail: the processor must recover by itself.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "dormant/EqBandChain.h"
#include "dormant/RbjFilterBank.h"
#include "dormant/ReflectionPlayback.h"
#include "dormant/RoomModeProcessor.h"
#include "dormant/eqBand.h"
#include "framework/dsp/SampleGuard.h"
#include "fuzz/FuzzSession.h"

namespace
{
// Caps the operations read per input so each run stays short; bytes left after the last operation
// are never read.
constexpr int kMaxOps = 48;
// Largest length blockLength returns and the size of every buffer, so no block overruns them.
constexpr int kMaxBlock = 2048;
// The clean tail is eight blocks of 512 samples, 4096 in all, run after the program's operations.
constexpr int kTailBlocks = 8;
constexpr int kTailBlock = 512;

// Prints the reason and aborts, which libFuzzer reports as a crash and keeps the input for.
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "DspFuzzer: %s\n", what);
    std::abort();
}

// The program's bytes, read front to back; reads past the end give zeros.
class Program
{
public:
    // The bytes are not copied, so data must outlive the Program; libFuzzer's buffer lasts for the
    // whole call.
    Program(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}

    bool done() const noexcept { return mAt >= mSize; }

    // Zeros past the end let decoding go on when the input runs out, so every operation still gets
    // all the bytes it asks for; an empty input reads as all zeros.
    std::uint8_t byte() noexcept { return mAt < mSize ? mData[mAt++] : 0; }

    // Only the lowest bit counts: 0x03 gives true, 0x02 false.
    bool flag() noexcept { return (byte() & 1) != 0; }

    // Eight bytes, the first one highest; past the end zeros fill the low bytes, so 01 02 03
    // followed by the end gives 0x0102030000000000.
    std::uint64_t bits() noexcept
    {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | byte();
        return v;
    }

    // Mostly the values that break things, sometimes any 64 bits.
    double value() noexcept
    {
        constexpr double kInf = std::numeric_limits<double>::infinity();
        static constexpr double kSpecial[] = {
            std::numeric_limits<double>::quiet_NaN(), kInf, -kInf, 1e308, -1e308, 1e305, 0.0, -0.0, 0x1p100,
            0x1.0000000000001p100, -0x1p100, std::numeric_limits<double>::denorm_min(), 1.0, -1.0, 0.5, 12000.0,
            -12000.0, 1e-300, 3e9, 768000.0, 48000.0, 1000.0, 0.707, 20.0, 20000.0};
        // Picks 0 to 24 return kSpecial's entries; 25 to 199 scale a signed byte by pick minus 24,
        // so pick 30 with byte 0xFE gives -2 × 6 = -12; 200 to 255 take eight bytes as raw bits,
        // which can be any NaN payload or denormal.
        const std::uint8_t pick = byte();
        if (pick < std::size(kSpecial))
            return kSpecial[pick];
        if (pick < 200)
            return static_cast<double>(static_cast<std::int8_t>(byte())) * (pick - 24);
        double v;
        const std::uint64_t b = bits();
        std::memcpy(&v, &b, sizeof v);
        return v;
    }

    // Any int, mostly small ones and the extremes.
    int integer() noexcept
    {
        // Case 0 gives -128 to 127, case 1 a signed 16-bit value times 4 (-131072 to 131068), case
        // 2 INT_MIN or INT_MAX, and the last the low 32 bits of eight bytes.
        switch (byte() % 4)
        {
        case 0: return static_cast<std::int8_t>(byte());
        case 1: return static_cast<std::int16_t>(byte() << 8 | byte()) * 4;
        case 2: return byte() % 2 == 0 ? INT_MIN : INT_MAX;
        default: return static_cast<int>(static_cast<std::uint32_t>(bits()));
        }
    }

    // Two bytes modulo 2049 give 0 to 2048: 0x0900 is 2304 and gives 255; zero-length blocks are
    // part of the program too.
    int blockLength() noexcept { return (byte() << 8 | byte()) % (kMaxBlock + 1); }

private:
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mAt = 0;
};

// Two channels of samples: a plain signal, with any value put at some places.
struct Block
{
    // Sized once to kMaxBlock and never resized, so the pointers in ptr stay valid for the Block's
    // life.
    std::array<std::vector<double>, 2> x{std::vector<double>(kMaxBlock), std::vector<double>(kMaxBlock)};
    double* ptr[2] = {x[0].data(), x[1].data()};

    void fill(Program& p, int n)
    {
        // Zero to seven bursts per block.
        const int bad = p.byte() % 8;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                x[c][static_cast<std::size_t>(i)] = 0.5 * std::sin(0.03 * (c + 1) * i);
        // The n > 0 test keeps the modulo below from dividing by zero on an empty block.
        for (int k = 0; k < bad && n > 0; ++k)
        {
            const int at = (p.byte() << 8 | p.byte()) % n;
            const double v = p.value();
            // A burst: the value over a stretch of one channel or both.
            const int length = std::min(n - at, 1 + p.byte() % 128);
            // 0 is the left channel, 1 the right, 2 both.
            const int c = p.byte() % 3;
            for (int i = at; i < at + length; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    if (c == 2 || c == ch)
                        x[static_cast<std::size_t>(ch)][static_cast<std::size_t>(i)] = v * std::sin(0.3 * i);
        }
    }

    // The phase carries across blocks: block k starts at sample k × 512, so the tail is one
    // unbroken sine.
    void clean(int n, double phase)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                x[c][static_cast<std::size_t>(i)] = 0.5 * std::sin(0.021 * (c + 1) * (i + phase));
    }

    // Aborts at the first NaN or infinite sample in the first channels channels.
    void expectFinite(int n, int channels) const
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                if (!std::isfinite(x[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)]))
                    fail("the clean tail's output is not finite");
    }
};

// One Block for the process, so its two 2048-sample buffers are allocated once rather than per
// input.
Block& block()
{
    static Block b;
    return b;
}

// ---- The plug-in: its engine pair (stereo) and a single engine (mono) -------------------------

void runPlugin(Program& p, bool stereo)
{
    // Made once and kept across inputs; the end of each input puts parameters, bypass, channel
    // layout and rate back so the next one starts from the same state.
    static FuzzSession session;
    TarvelTolvesKJ8& plugin = session.plugin();
    const int channels = stereo ? 2 : 1;
    // Mono or stereo for this input, at 48000 with the session's block size, before any operation.
    plugin.hostSetChannelCounts(channels, channels);
    plugin.hostReset(48000.0, FuzzSession::kBlock);
    Block& b = block();
    std::array<std::vector<double>, 2> out{std::vector<double>(kMaxBlock), std::vector<double>(kMaxBlock)};
    double* outs[2] = {out[0].data(), out[1].data()};
    // Two of five operations process a block (remainders 3 and 4); the loop ends after 48
    // operations or when the bytes run out.
    for (int op = 0; op < kMaxOps && !p.done(); ++op)
        switch (p.byte() % 5)
        {
        // Any value for a parameter index taken modulo the parameter count.
        case 0: plugin.hostSetParameter(p.byte() % plugin.paramCount(), p.value()); break;
        case 1:
        {
            // The framework hands the plug-in whole rates it can hold; what lies beyond is
            // the framework's to refuse.
            static constexpr double kRates[] = {8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0,
                                                176400.0, 192000.0, 384000.0, 768000.0};
            // The second byte gives a block size of 1 to 1024.
            plugin.hostReset(kRates[p.byte() % std::size(kRates)], 1 + p.byte() % 1024);
            break;
        }
        case 2: plugin.setBypassed(p.flag()); break;
        default:
        {
            const int n = p.blockLength();
            b.fill(p, n);
            plugin.hostProcessBlock(b.ptr, outs, n, p.value());
        }
        }
    // Bypass is cleared first, then restore resets the parameters and removes preset files the
    // operations added; the rate and channel count chosen above stay for the tail.
    plugin.setBypassed(false);
    session.restore();
    for (int k = 0; k < kTailBlocks; ++k)
    {
        b.clean(kTailBlock, k * kTailBlock);
        // The tail passes 120.0 where the operations passed any value.
        plugin.hostProcessBlock(b.ptr, outs, kTailBlock, 120.0);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < kTailBlock; ++i)
                if (!std::isfinite(out[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)]))
                    fail("the plug-in's clean tail is not finite");
    }
    // Back to the stereo 48000 setup the session was made with, whatever layout this input chose.
    plugin.hostSetChannelCounts(2, 2);
    plugin.hostReset(48000.0, FuzzSession::kBlock);
}

// ---- eqBand and EqBandChain -------------------------------------------------------------------

void bandOp(Program& p, eqBand& band)
{
    // Remainders 15 and 16 both query the magnitude at any value and drop the result; no case here
    // processes audio.
    switch (p.byte() % 17)
    {
    case 0: band.setType(p.integer()); break;
    case 1: band.setFrequency(p.integer()); break;
    case 2: band.setQ(p.value()); break;
    case 3: band.setGain(p.value()); break;
    case 4: band.setOrder(p.integer()); break;
    case 5: band.setListen(p.flag()); break;
    case 6: band.setEnabled(p.flag()); break;
    case 7: band.setDynamic(p.flag()); break;
    case 8: band.setSaturation(p.flag()); break;
    case 9: band.setBypass(p.flag()); break;
    case 10: band.setStereoMode(p.integer()); break;
    case 11: band.setDrive(p.value()); break;
    case 12: band.setChannels(p.integer()); break;
    case 13: band.setSampleRate(p.integer()); break;
    case 14: band.reset(); break;
    default: (void)band.getMagnitude(p.value()); break;
    }
}

// An enabled bell at frequency 1000, Q 1.0, gain 6.0, drive 1.0, stereo on two channels; sample
// rate, order, listen, dynamic and saturation keep whatever the program left.
void workingBand(eqBand& band)
{
    band.setEnabled(true);
    band.setBypass(false);
    band.setType(eqBand::kBellType);
    band.setFrequency(1000);
    band.setQ(1.0);
    band.setGain(6.0);
    band.setDrive(1.0);
    band.setChannels(2);
    band.setStereoMode(eqBand::kStereo);
}

void runBand(Program& p)
{
    // A new band for each input, so only this input's operations shape its state.
    eqBand band;
    Block& b = block();
    for (int op = 0; op < kMaxOps && !p.done(); ++op)
        if (p.byte() % 3 == 0)
        {
            const int n = p.blockLength();
            b.fill(p, n);
            band.process(b.ptr, n);
        }
        else
            bandOp(p, band);
    workingBand(band);
    for (int k = 0; k < kTailBlocks; ++k)
    {
        b.clean(kTailBlock, k * kTailBlock);
        band.process(b.ptr, kTailBlock);
        b.expectFinite(kTailBlock, 2);
    }
}

void runChain(Program& p)
{
    // The constructor gets 1, 2 or 3.
    EqBandChain chain(1 + p.byte() % 3);
    Block& b = block();
    int bands = 0;
    for (int op = 0; op < kMaxOps && !p.done(); ++op)
        switch (p.byte() % 6)
        {
        case 0:
            // Adds only while index 3 holds no band.
            if (chain.getBand(3) == nullptr)
                chain.addBand();
            break;
        // Any int, negative and out-of-range indices included.
        case 1: chain.removeBand(p.integer()); break;
        case 2: chain.setSampleRate(p.integer()); break;
        case 3:
        {
            const int n = p.blockLength();
            b.fill(p, n);
            chain.process(b.ptr, n);
            break;
        }
        default:
            // Index 0 to 3; when no band is there the operation is skipped without reading its
            // bytes, so they are read as the next operation.
            if (eqBand* band = chain.getBand(p.byte() % 4))
                bandOp(p, *band);
        }
    // Walks the indices from 0 until getBand returns null, giving each band working settings.
    for (bands = 0; chain.getBand(bands) != nullptr; ++bands)
        workingBand(*chain.getBand(bands));
    for (int k = 0; k < kTailBlocks; ++k)
    {
        b.clean(kTailBlock, k * kTailBlock);
        chain.process(b.ptr, kTailBlock);
        b.expectFinite(kTailBlock, 2);
    }
}

// ---- RbjFilterBank ----------------------------------------------------------------------------

void runRbj(Program& p)
{
    RbjFilterBank bank;
    Block& b = block();
    // Remainders 9 and 10 process a block; markDirty takes no bytes.
    for (int op = 0; op < kMaxOps && !p.done(); ++op)
        switch (p.byte() % 11)
        {
        case 0: bank.setType(p.integer()); break;
        case 1: bank.setSampleRate(p.integer()); break;
        case 2: bank.setFrequency(p.integer()); break;
        case 3: bank.setGain(p.value()); break;
        case 4: bank.setQ(p.value()); break;
        case 5: bank.setEnabled(p.flag()); break;
        case 6: bank.setBypassed(p.flag()); break;
        case 7: bank.setChannels(p.integer()); break;
        case 8: bank.markDirty(); break;
        default:
        {
            const int n = p.blockLength();
            b.fill(p, n);
            bank.process(b.ptr, n);
        }
        }
    // This tail also sets the rate, 48000, with a peaking filter at 1000, gain 6.0 and Q 0.707.
    bank.setEnabled(true);
    bank.setBypassed(false);
    bank.setChannels(2);
    bank.setType(RbjFilterBank::kPeakingEQ);
    bank.setSampleRate(48000);
    bank.setFrequency(1000);
    bank.setGain(6.0);
    bank.setQ(0.707);
    for (int k = 0; k < kTailBlocks; ++k)
    {
        b.clean(kTailBlock, k * kTailBlock);
        bank.process(b.ptr, kTailBlock);
        b.expectFinite(kTailBlock, 2);
    }
}

// ---- RoomModeProcessor ------------------------------------------------------------------------

void runRoom(Program& p)
{
    // One processor for the whole run, at low rates: every line holds two seconds, and
    // preparing a new one for each input would spend the run on allocation.
    static const auto room = [] {
        auto r = std::make_unique<RoomModeProcessor>();
        r->prepare(8000);
        return r;
    }();
    Block& b = block();
    // The processor's rate, settings and state carry over from earlier inputs, so an abort can
    // depend on inputs before the one libFuzzer saves.
    for (int op = 0; op < kMaxOps && !p.done(); ++op)
        switch (p.byte() % 9)
        {
        case 0:
        {
            // Working rates kept low, or any int (refused above the largest rate).
            static constexpr int kRates[] = {8000, 11025, 16000};
            const int rate = p.flag() ? kRates[p.byte() % std::size(kRates)] : p.integer();
            // Rates from 16001 up to kMaxSampleRate are skipped to keep the lines small; 44100 is
            // skipped, while 8000, 0, -5 and anything above the maximum reach prepare.
            if (rate <= 16000 || rate > static_cast<int>(fw::SampleGuard::kMaxSampleRate))
                room->prepare(rate);
            break;
        }
        case 1: room->setRoomWidthCm(p.integer()); break;
        case 2: room->setRoomLengthCm(p.integer()); break;
        case 3: room->setListenerDistanceCm(p.integer()); break;
        case 4: room->setSpeakerDistanceCm(p.integer()); break;
        case 5: room->setWetLevel(p.value()); break;
        case 6: room->reset(); break;
        default:
        {
            const int n = p.blockLength();
            b.fill(p, n);
            room->process(b.ptr, n);
        }
        }
    // Only level and geometry are set for the tail; the rate stays whatever the last prepare left.
    room->setWetLevel(1.0);
    room->setRoomWidthCm(400);
    room->setRoomLengthCm(600);
    room->setListenerDistanceCm(250);
    room->setSpeakerDistanceCm(50);
    for (int k = 0; k < kTailBlocks; ++k)
    {
        b.clean(kTailBlock, k * kTailBlock);
        room->process(b.ptr, kTailBlock);
        b.expectFinite(kTailBlock, 2);
    }
}

// ---- ReflectionPlayback with hand-built path sets ---------------------------------------------

PathSet pathSet(Program& p, double rate)
{
    PathSet set;
    // Zero to five paths, every field any value except gain, which is 0.5 when the flag is clear.
    const int n = p.byte() % 6;
    for (int i = 0; i < n; ++i)
    {
        ReflectionPath path;
        path.delay = p.value();
        path.gain = p.flag() ? p.value() : 0.5;
        path.upperHz = p.value();
        path.lowerHz = p.value();
        path.source = p.integer();
        path.receiver = p.integer();
        set.add(path);
    }
    // The filters are designed for the rate given, the same rate install is told.
    set.designFilters(rate);
    return set;
}

PathSet workingSet(double rate)
{
    PathSet set;
    set.add({3.43, 0.01, 0.5, 8000.0, 100.0, 0, 0});
    set.add({10.0, 10.0 / 343.0, 0.3, 20000.0, 20.0, 1, 1});
    set.designFilters(rate);
    return set;
}

void runPlayback(Program& p)
{
    // A fresh playback for each input, on the heap.
    auto playback = std::make_unique<ReflectionPlayback>();
    Block& b = block();
    std::array<std::vector<double>, 2> out{std::vector<double>(kMaxBlock), std::vector<double>(kMaxBlock)};
    PlaybackLevels levels;
    for (int op = 0; op < kMaxOps && !p.done(); ++op)
        switch (p.byte() % 5)
        {
        case 0:
        {
            // Any rate: those above the largest are refused before they are converted.
            const double rate = p.flag() ? p.value() : 8000.0 * (1 + p.byte() % 12);
            playback->setSampleRate(rate);
            break;
        }
        case 1:
        {
            // Either the playback's own rate or any value, so sets designed for a mismatched rate
            // are installed too.
            const double designedFor = p.flag() ? playback->sampleRate() : p.value();
            PathSet set = pathSet(p, designedFor);
            playback->install(set, designedFor);
            break;
        }
        // Three values and an int, in PlaybackLevels' member order.
        case 2: levels = {p.value(), p.value(), p.value(), p.integer()}; break;
        default:
        {
            const int n = p.blockLength();
            b.fill(p, n);
            // Bits 0 and 1 choose which inputs exist, bits 2 and 3 which outputs: 0x05 passes the
            // left input and left output and nulls both right ones.
            const std::uint8_t present = p.byte();
            const double* in[2] = {present & 1 ? b.ptr[0] : nullptr, present & 2 ? b.ptr[1] : nullptr};
            double* o[2] = {present & 4 ? out[0].data() : nullptr, present & 8 ? out[1].data() : nullptr};
            playback->process(in, o, n, levels);
        }
        }
    // Working paths and levels: the hand-built sets are faded out by two installations.
    for (int k = 0; k < 2; ++k)
    {
        // Designed for whatever rate the program left.
        PathSet set = workingSet(playback->sampleRate());
        playback->install(set, playback->sampleRate());
    }
    // Levels back to PlaybackLevels' defaults.
    levels = {};
    // Both outputs are present in the tail, and both are checked.
    double* o[2] = {out[0].data(), out[1].data()};
    for (int k = 0; k < kTailBlocks; ++k)
    {
        b.clean(kTailBlock, k * kTailBlock);
        const double* in[2] = {b.ptr[0], b.ptr[1]};
        playback->process(in, o, kTailBlock, levels);
        for (const auto& channel : out)
            for (int i = 0; i < kTailBlock; ++i)
                if (!std::isfinite(channel[static_cast<std::size_t>(i)]))
                    fail("the playback's clean tail is not finite");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Program p(data, size);
    // The first byte picks one of seven runs; an empty input reads zero and runs the stereo
    // plug-in with no operations, straight to its tail.
    switch (p.byte() % 7)
    {
    case 0: runPlugin(p, true); break;
    case 1: runPlugin(p, false); break;
    case 2: runBand(p); break;
    case 3: runChain(p); break;
    case 4: runRbj(p); break;
    case 5: runRoom(p); break;
    default: runPlayback(p); break;
    }
    // libFuzzer expects 0 from each call.
    return 0;
}
