#pragma once

#include <string>

// Whole files as bytes: the host state the render command saves and restores.
struct BinaryFile
{
    static bool read(const std::string& path, std::string& bytes, std::string& error);
    // Writes a temporary file beside the target and renames it over the target.
    static bool write(const std::string& path, const std::string& bytes, std::string& error);
};
