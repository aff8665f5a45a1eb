#include "presets/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace file_access
{
namespace
{
constexpr mode_t kDefaultFolderMode = 0777; // filtered by the umask
constexpr mode_t kDefaultFileMode = 0666;   // filtered by the umask
constexpr mode_t kPermissionBits = 07777;
constexpr int kTemporaryNameAttempts = 100;
constexpr std::size_t kReadChunk = 4096;

// Closes a descriptor on every exit.
class Descriptor
{
public:
    explicit Descriptor(int fd) noexcept : mFd(fd) {}
    ~Descriptor()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const noexcept { return mFd; }
    bool valid() const noexcept { return mFd >= 0; }
    // Closes now so that a failing close is seen.
    bool close() noexcept
    {
        const int fd = mFd;
        mFd = -1;
        return ::close(fd) == 0;
    }

private:
    int mFd;
};

bool writeAll(int fd, std::string_view text)
{
    while (!text.empty())
    {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The file a path finally names, so that replacing it keeps symbolic links intact.
std::string resolvedTarget(const std::string& path)
{
    struct stat info{};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

// A replacement keeps the old file's permissions (never wider: the umask still
// applies); a new file gets the user's defaults.
mode_t modeForReplacement(const std::string& target)
{
    struct stat info{};
    if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return info.st_mode & kPermissionBits;
    return kDefaultFileMode;
}

// A hidden name that no listing of "*.json" picks up; unique per process and call.
std::string temporaryName(const std::string& folder, unsigned serial)
{
    return folder + "/.tolves-" + std::to_string(::getpid()) + "-" + std::to_string(serial) + ".tmp";
}

std::atomic<unsigned> gTemporarySerial{0};
} // namespace

int ensureFolder(const std::string& path)
{
    if (exists(path))
        return 0;
    return ::mkdir(path.c_str(), kDefaultFolderMode) == 0 ? 0 : -1;
}

bool exists(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0;
}

std::optional<std::string> readWhole(const std::string& path)
{
    // Non-blocking, so that opening a FIFO or a device that is named like a settings
    // file returns at once; only a regular file is then read.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid())
        return std::nullopt;
    struct stat info{};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    std::string text;
    char chunk[kReadChunk];
    for (;;)
    {
        const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got == 0)
            return text;
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return std::nullopt; // a read error
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
}

bool replaceWhole(const std::string& path, std::string_view text)
{
    const std::string target = resolvedTarget(path);
    // A file the user made read-only stays as it is, as it would if it were opened for writing.
    if (exists(target) && ::access(target.c_str(), W_OK) != 0)
        return false;
    const std::string folder = folderOf(target);
    const mode_t mode = modeForReplacement(target);

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && fd < 0; ++attempt)
    {
        temporary = temporaryName(folder, gTemporarySerial.fetch_add(1));
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    Descriptor file(fd);
    if (!file.valid())
        return false;

    const bool written = writeAll(file.get(), text) && ::fsync(file.get()) == 0;
    const bool closed = file.close();
    if (written && closed && ::rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

} // namespace file_access
