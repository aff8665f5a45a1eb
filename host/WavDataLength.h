#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What a WAV file's header says of its audio data against what the file holds. The audio
// library reads a data chunk that was cut short without a word, so the host looks itself.
struct WavDataLength
{
    std::uint64_t declaredFrames = 0;
    std::uint64_t presentFrames = 0;

    // The lengths of the file's data chunk; nothing when the file is not a RIFF WAV file,
    // has no data chunk or gives its length as unknown (0xFFFFFFFF, as a stream writer does).
    static std::optional<WavDataLength> read(const std::string& path);

    bool cutShort() const noexcept { return presentFrames < declaredFrames; }
};
