#pragma once

#include <cstddef>
#include <string>

// Whole files as bytes: the host state the render command saves and restores.
struct BinaryFile
{
    // Far above any state the plug-in writes (a few kilobytes), far below what would
    // strain memory.
    static constexpr std::size_t kMaxBytes = std::size_t{16} << 20;

    // Reads a regular file of at most kMaxBytes; anything else (a folder, a device, a
    // FIFO, a larger file, an empty path) is refused with one line in error.
    static bool read(const std::string& path, std::string& bytes, std::string& error);
    // Writes through an OutputTarget: a regular file is replaced whole or not at all.
    static bool write(const std::string& path, const std::string& bytes, std::string& error);
};
