// The host's audio input: any bytes as a file, looked at by the WAV chunk walker and opened
// by the audio library as the render command does, then a short stretch of what was read
// rendered through the plug-in at the file's rate and channel count.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzSession.h"
#include "host/AudioFile.h"
#include "host/AudioFileReader.h"
#include "host/WavDataLength.h"

namespace
{
constexpr int kFrames = 4 * FuzzSession::kBlock;
constexpr double kSessionRate = 48000.0;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzSession session;
    static const std::string path = session.settingsFolder() + "/input.wav";
    writeFuzzFile(path, data, size);

    if (const auto length = WavDataLength::read(path); length && length->presentFrames > length->declaredFrames)
        std::abort(); // a file never holds more of the data chunk than its header gives

    AudioFileReader reader;
    std::string error;
    if (!reader.open(path, AudioFile::kMaxChannels, error))
        return 0;
    std::array<std::vector<double>, 2> in{std::vector<double>(kFrames), std::vector<double>(kFrames)};
    std::array<std::vector<double>, 2> out{std::vector<double>(kFrames), std::vector<double>(kFrames)};
    std::array<double*, 2> inputs{in[0].data(), in[1].data()};
    const int got = reader.read(inputs.data(), kFrames, error);
    if (got <= 0)
        return 0;

    auto& plugin = session.plugin();
    const int channels = reader.channels();
    if (plugin.hostSetChannelCounts(channels, channels) && plugin.hostReset(reader.sampleRate(), FuzzSession::kBlock))
        for (int pos = 0; pos < got; pos += FuzzSession::kBlock)
        {
            const int n = std::min(FuzzSession::kBlock, got - pos);
            const double* blockIn[2] = {in[0].data() + pos, in[1].data() + pos};
            double* blockOut[2] = {out[0].data() + pos, out[1].data() + pos};
            plugin.hostProcessBlock(blockIn, blockOut, n);
        }
    // Back to the session's own layout and rate for the next input.
    if (!plugin.hostSetChannelCounts(2, 2) || !plugin.hostReset(kSessionRate, FuzzSession::kBlock))
        std::abort();
    session.restore();
    return 0;
}
