#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "host/AudioFile.h"
#include "host/AudioFileReader.h"
#include "host/AudioFileWriter.h"
#include "host/BackgroundWriter.h"
#include "support/TempFolder.h"

namespace
{
double sampleAt(std::size_t channel, std::size_t i)
{
    return static_cast<double>(static_cast<int>((i * 37 + channel * 11) % 2001) - 1000) / 1024.0;
}
} // namespace

// Chunks of every size, more of them than the writer has buffers, land in the file in
// the order they were submitted; the reader gives them back in chunks of another size.
TEST(AudioFileStream, ChunksWrittenInTheBackgroundReadBackInOrder)
{
    TempFolder folder;
    const std::string path = folder / "chunks.wav";
    for (const int format : {SF_FORMAT_WAV | SF_FORMAT_FLOAT, SF_FORMAT_WAV | SF_FORMAT_DOUBLE})
    {
        std::string error;
        AudioFileWriter writer;
        ASSERT_TRUE(writer.open(path, 48000.0, 2, format, error)) << error;
        std::size_t written = 0;
        {
            BackgroundWriter background(writer, 2, 1000);
            for (int chunk = 0; chunk < 25; ++chunk)
            {
                const int n = 1 + chunk * 37 % 1000;
                double* const* buffers = background.buffer();
                for (std::size_t c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        buffers[c][i] = sampleAt(c, written + static_cast<std::size_t>(i));
                ASSERT_TRUE(background.submit(n, error)) << error;
                written += static_cast<std::size_t>(n);
            }
            ASSERT_TRUE(background.finish(error)) << error;
        }
        ASSERT_TRUE(writer.commit(error)) << error;

        AudioFileReader reader;
        ASSERT_TRUE(reader.open(path, AudioFile::kMaxChannels, error)) << error;
        EXPECT_EQ(reader.frames(), static_cast<long long>(written));
        std::vector<double> left(333), right(333);
        double* channels[2] = {left.data(), right.data()};
        std::size_t read = 0;
        for (int got; (got = reader.read(channels, 333, error)) > 0; read += static_cast<std::size_t>(got))
            for (int i = 0; i < got; ++i)
            {
                ASSERT_EQ(left[static_cast<std::size_t>(i)], sampleAt(0, read + static_cast<std::size_t>(i)));
                ASSERT_EQ(right[static_cast<std::size_t>(i)], sampleAt(1, read + static_cast<std::size_t>(i)));
            }
        EXPECT_EQ(read, written);
    }
}

// A float file holds what the float conversion gives: past the largest float that is an
// infinity of the same sign, and the count the host prints comes from the same conversion.
TEST(AudioFileStream, SamplesPastTheLargestFloatAreStoredAsInfinities)
{
    TempFolder folder;
    const std::string path = folder / "loud.wav";
    const double largest = std::numeric_limits<float>::max();
    const std::vector<double> samples = {3.5e38, -3.5e38, largest, -largest, 1e300, 0.5};
    AudioBuffer audio;
    audio.sampleRate = 48000.0;
    audio.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    audio.channels = {samples};
    std::string error;
    ASSERT_TRUE(AudioFile::write(path, audio, error)) << error;
    AudioBuffer back;
    ASSERT_TRUE(AudioFile::read(path, back, error)) << error;
    ASSERT_EQ(back.channels.size(), 1u);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(back.channels[0], (std::vector<double>{inf, -inf, largest, -largest, inf, 0.5}));
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(static_cast<double>(AudioFile::storedFloat(samples[i])), back.channels[0][i]) << i;
}
