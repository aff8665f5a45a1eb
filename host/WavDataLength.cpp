/*
 * Walks a RIFF WAV file's chunks to compare the data chunk's declared length with the bytes the
 * file really holds. read checks for a regular file and the RIFF/WAVE header, then hops from chunk
 * to chunk, taking the block alignment from a "fmt " chunk and stopping at the first "data" chunk.
 * Both counts are divided by that alignment to give frames.
 */
#include "host/WavDataLength.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

namespace
{
constexpr std::uint32_t kUnknownLength = 0xFFFFFFFF;
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::size_t kBlockAlignOffset = 12; // in the "fmt " chunk

// Assembles count bytes with the least significant first, so the bytes 0x10 0x00 give 16.
std::uint32_t littleEndian(const unsigned char* bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}
} // namespace

std::optional<WavDataLength> WavDataLength::read(const std::string& path)
{
    // A FIFO or device has no length to compare, and opening a FIFO once more would wait.
    if (struct stat info{}; ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    const auto fileSize = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0);
    std::array<unsigned char, 12> riff{};
    if (!in.read(reinterpret_cast<char*>(riff.data()), riff.size()) || std::memcmp(riff.data(), "RIFF", 4) != 0 ||
        std::memcmp(riff.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;

    std::uint32_t blockAlign = 0;
    std::uint64_t position = riff.size();
    std::array<unsigned char, kChunkHeaderBytes> header{};
    while (in.seekg(static_cast<std::streamoff>(position)) &&
           in.read(reinterpret_cast<char*>(header.data()), header.size()))
    {
        const std::uint32_t size = littleEndian(header.data() + 4, 4);
        const std::uint64_t payload = position + kChunkHeaderBytes;
        if (std::memcmp(header.data(), "fmt ", 4) == 0 && size >= kBlockAlignOffset + 2)
        {
            std::array<unsigned char, kBlockAlignOffset + 2> format{};
            if (!in.read(reinterpret_cast<char*>(format.data()), format.size()))
                return std::nullopt;
            blockAlign = littleEndian(format.data() + kBlockAlignOffset, 2);
        }
        else if (std::memcmp(header.data(), "data", 4) == 0)
        {
            if (blockAlign == 0 || size == kUnknownLength)
                return std::nullopt;
            // Bytes after the chunk header, never below zero. A 1000-byte file whose data payload
            // starts at 44 and declares 4000 bytes with block align 4 gives 1000 declared frames
            // and 956 / 4 = 239 present.
            const std::uint64_t present = fileSize > payload ? fileSize - payload : 0;
            return WavDataLength{size / blockAlign, std::min<std::uint64_t>(present, size) / blockAlign};
        }
        // Skipping the pad byte of an odd size keeps the next header aligned: a 5-byte chunk whose
        // payload starts at 20 puts the next header at 26.
        position = payload + size + (size & 1); // chunks are padded to an even length
    }
    return std::nullopt;
}
