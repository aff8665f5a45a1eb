/*
 * Maps the temporary-file calls onto the C library and POSIX, turning each call's result into a
 * bool.
 */
#include "framework/os/TempFileSystem.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace fw
{

std::optional<std::string> PosixTempFileSystem::temporaryFolder()
{
    std::string folder = "/tmp";
    // TMPDIR is used only when absolute; trailing separators are trimmed but a bare "/" is kept,
    // so "/var/tmp//" becomes "/var/tmp".
    if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && tmp[0] == '/')
        folder = tmp;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool PosixTempFileSystem::makeFolder(const std::string& path)
{
    constexpr mode_t kUserDefault = 0777; // narrowed by the umask
    // An existing entry at the path counts as success.
    return ::mkdir(path.c_str(), kUserDefault) == 0 || errno == EEXIST;
}

std::FILE* PosixTempFileSystem::open(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool PosixTempFileSystem::replace(const std::string& from, const std::string& to)
{
    // On POSIX, rename replaces an existing destination in one step.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool PosixTempFileSystem::remove(const std::string& path) { return std::remove(path.c_str()) == 0; }

} // namespace fw
