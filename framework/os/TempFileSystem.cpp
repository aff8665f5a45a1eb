#include "framework/os/TempFileSystem.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace fw
{

std::optional<std::string> PosixTempFileSystem::temporaryFolder()
{
    std::string folder = "/tmp";
    if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && tmp[0] == '/')
        folder = tmp;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool PosixTempFileSystem::makeFolder(const std::string& path)
{
    constexpr mode_t kUserDefault = 0777; // narrowed by the umask
    return ::mkdir(path.c_str(), kUserDefault) == 0 || errno == EEXIST;
}

std::FILE* PosixTempFileSystem::open(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

} // namespace fw
