/*
 * Opens an output path for writing and puts the result in place only on commit. open follows
 * symbolic links and then takes one of three routes. A new or regular file is written to a
 * uniquely named temporary file in the destination's folder, which commit renames over it. A
 * device that can seek is written directly. A device or FIFO that cannot seek is written to a
 * nameless staging file, which commit copies to it. Every failure goes through fail, which sets a
 * one-line error and abandons the target.
 */
#include "host/OutputTarget.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/TemporaryFiles.h"

namespace
{
constexpr int kMaxLinks = 40; // the kernel's own limit on a chain of symbolic links
constexpr int kNameAttempts = 100;
constexpr mode_t kNewFileMode = 0666; // narrowed by the user's umask, as any new file is
constexpr std::size_t kCopyBytes = 1 << 16;

// "a/b.wav" gives "a", "/b.wav" gives "/", and a bare "b.wav" gives ".".
std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The path with every symbolic link at its end followed; false with errno set when the
// chain is too long or a link cannot be read. A path that cannot be looked at is left for
// the caller to report.
bool followLinks(std::string& path)
{
    for (int hop = 0; hop < kMaxLinks; ++hop)
    {
        struct stat info{};
        // A missing or unreadable path ends the walk with success, and open's stat then reports
        // it.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        std::vector<char> target(PATH_MAX + 1);
        // readlink adds no terminating null, so the returned length bounds the target text.
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size() - 1);
        if (length < 0)
            return false;
        const std::string link(target.data(), static_cast<std::size_t>(length));
        // A relative target is resolved against the folder holding the link: a link "out/x.wav"
        // pointing to "y.wav" becomes "out/y.wav".
        path = !link.empty() && link.front() == '/' ? link : folderOf(path) + "/" + link;
    }
    // Still a link after every hop, so the chain is treated as a loop.
    errno = ELOOP;
    return false;
}

bool writeAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, bytes, size);
        // An interrupted write is retried, and a short write continues with the rest.
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, so the loop cannot spin forever.
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

OutputTarget::~OutputTarget() { abandon(); }

bool OutputTarget::fail(std::string& error, const std::string& what, int code)
{
    // The message names the path as given, not the resolved one; code 0 adds no system error text.
    error = "cannot write '" + mPath + "': " + what + (code != 0 ? std::string(": ") + std::strerror(code) : "");
    abandon();
    return false;
}

bool OutputTarget::open(const std::string& path, std::string& error)
{
    // Drops anything left from an earlier open, so one target can be opened again.
    abandon();
    mPath = path;
    if (path.empty())
    {
        error = "an output path is empty";
        return false;
    }
    std::string destination = path;
    if (!followLinks(destination))
        return fail(error, "cannot follow its symbolic link", errno);
    struct stat info{};
    if (::stat(destination.c_str(), &info) != 0)
    {
        if (errno != ENOENT)
            return fail(error, "cannot look at it", errno);
        return openTemporaryBeside(destination, error);
    }
    if (S_ISREG(info.st_mode))
        return openTemporaryBeside(destination, error);
    if (S_ISDIR(info.st_mode))
        return fail(error, "it is a folder", 0);
    if (!S_ISCHR(info.st_mode) && !S_ISBLK(info.st_mode) && !S_ISFIFO(info.st_mode))
        return fail(error, "it is not a file, device or FIFO", 0);

    // A device or FIFO is written where it is (a FIFO waits here for its reader).
    mDeviceFd = ::open(destination.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (mDeviceFd < 0)
        return fail(error, "cannot open it", errno);
    // A device that can seek takes the output directly. The descriptor moves to mWriteFd and
    // mDeviceFd returns to -1, so commit neither copies nor closes it twice.
    if (::lseek(mDeviceFd, 0, SEEK_CUR) >= 0)
    {
        mWriteFd = mDeviceFd;
        mDeviceFd = -1;
        return true;
    }
    // A FIFO or other device that cannot seek keeps mDeviceFd open and gets a staging file to
    // write to.
    return openStaging(error);
}

bool OutputTarget::openTemporaryBeside(const std::string& destination, std::string& error)
{
    mDestination = destination;
    const std::string folder = folderOf(destination);
    // Shared by every target in the process; together with the process id it keeps names apart,
    // and O_EXCL still refuses a file already there.
    static int counter = 0;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt)
    {
        // Short, whatever the destination's name, so a name near the limit still has room.
        const std::string name =
            folder + "/.tolves-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
        // Registered with TemporaryFiles before the file is created, so the name is listed from
        // the moment the file exists; it is unregistered again when the open fails.
        mTemporarySlot = TemporaryFiles::add(name.c_str());
        mWriteFd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        if (mWriteFd >= 0)
        {
            mTemporary = name;
            return true;
        }
        const int code = errno;
        TemporaryFiles::remove(mTemporarySlot);
        mTemporarySlot = -1;
        // Only a name clash tries the next name; any other error, such as a folder that cannot be
        // written, fails at once.
        if (code != EEXIST)
            return fail(error, "cannot create a file in '" + folder + "'", code);
    }
    return fail(error, "cannot find a free temporary name in '" + folder + "'", 0);
}

bool OutputTarget::openStaging(std::string& error)
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    const std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    // Nameless, so that nothing is left behind however the process ends.
    mWriteFd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // O_TMPFILE needs a file system that supports it; otherwise this open fails and is reported.
    if (mWriteFd < 0)
        return fail(error, "cannot make a temporary file in '" + folder + "'", errno);
    return true;
}

bool OutputTarget::write(const void* bytes, std::size_t size, std::string& error)
{
    if (!writeAll(mWriteFd, static_cast<const char*>(bytes), size))
        return fail(error, "write failed", errno);
    return true;
}

bool OutputTarget::commit(std::string& error)
{
    if (mDeviceFd >= 0)
    {
        std::vector<char> buffer(kCopyBytes);
        // Staging case: the staging file is read back from its start and copied to the device in
        // 64 KiB pieces.
        if (::lseek(mWriteFd, 0, SEEK_SET) != 0)
            return fail(error, "cannot read back the temporary file", errno);
        for (;;)
        {
            const ssize_t n = ::read(mWriteFd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(error, "cannot read back the temporary file", errno);
            if (n == 0)
                break;
            if (!writeAll(mDeviceFd, buffer.data(), static_cast<std::size_t>(n)))
                return fail(error, "write failed", errno);
        }
    }
    // Errors from close are reported, because a file system may report a failed write only when
    // the file is closed.
    if (mWriteFd >= 0 && ::close(mWriteFd) != 0)
    {
        mWriteFd = -1;
        return fail(error, "write failed", errno);
    }
    mWriteFd = -1;
    if (mDeviceFd >= 0)
    {
        ::close(mDeviceFd);
        mDeviceFd = -1;
    }
    // A rename within one folder replaces the destination in one step, so it holds either the old
    // file or the new one, never a half-written one. The new file keeps its own mode, not the old
    // file's. When the rename fails, fail unlinks the temporary file and leaves the destination
    // untouched.
    if (!mTemporary.empty())
    {
        if (::rename(mTemporary.c_str(), mDestination.c_str()) != 0)
            return fail(error, "cannot put it in place", errno);
        TemporaryFiles::remove(mTemporarySlot);
        mTemporarySlot = -1;
        mTemporary.clear();
    }
    return true;
}

void OutputTarget::abandon() noexcept
{
    // Every field is reset, so a later call, such as the destructor's after commit, closes and
    // unlinks nothing.
    if (mWriteFd >= 0)
        ::close(mWriteFd);
    if (mDeviceFd >= 0)
        ::close(mDeviceFd);
    mWriteFd = mDeviceFd = -1;
    if (!mTemporary.empty())
        ::unlink(mTemporary.c_str());
    TemporaryFiles::remove(mTemporarySlot);
    mTemporarySlot = -1;
    mTemporary.clear();
}
