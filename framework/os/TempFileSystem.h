#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace fw
{

// The few file-system calls an editor makes to hand its page to a web view as a file.
class TempFileSystem
{
public:
    virtual ~TempFileSystem() = default;

    // The user's temporary folder, without a trailing separator; none when unknown.
    virtual std::optional<std::string> temporaryFolder() = 0;
    // Creates the folder when missing (with the user's default permissions).
    virtual bool makeFolder(const std::string& path) = 0;
    // Opens a file by its UTF-8 path with the C library's mode ("wb", "wbx"); null on failure.
    virtual std::FILE* open(const std::string& path, const char* mode) = 0;
    // Renames a file over another in the same folder, replacing it in one step.
    virtual bool replace(const std::string& from, const std::string& to) = 0;
    virtual bool remove(const std::string& path) = 0;
};

// The POSIX calls: $TMPDIR, else /tmp.
class PosixTempFileSystem final : public TempFileSystem
{
public:
    std::optional<std::string> temporaryFolder() override;
    bool makeFolder(const std::string& path) override;
    std::FILE* open(const std::string& path, const char* mode) override;
    bool replace(const std::string& from, const std::string& to) override;
    bool remove(const std::string& path) override;
};

} // namespace fw
