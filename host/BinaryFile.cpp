#include "host/BinaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/OutputTarget.h"

namespace
{
// Closes the descriptor however the read ends.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

bool BinaryFile::read(const std::string& path, std::string& bytes, std::string& error)
{
    if (path.empty())
    {
        error = "an input path is empty";
        return false;
    }
    const auto failWith = [&](const std::string& why) {
        error = "cannot read '" + path + "': " + why;
        return false;
    };
    // Not blocking, so that a FIFO is refused instead of waiting for a writer.
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0)
        return failWith(std::strerror(errno));
    struct stat info{};
    if (::fstat(file.fd, &info) != 0)
        return failWith(std::strerror(errno));
    if (S_ISDIR(info.st_mode))
        return failWith("it is a folder");
    if (!S_ISREG(info.st_mode))
        return failWith("it is not a regular file");
    if (static_cast<std::size_t>(info.st_size) > kMaxBytes)
        return failWith("it is larger than " + std::to_string(kMaxBytes >> 20) + " MiB");
    // One byte more than the size, to see whether the file grew meanwhile; it may grow
    // up to one byte past the limit.
    bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t got = 0;
    for (;;)
    {
        if (got == bytes.size())
        {
            if (bytes.size() > kMaxBytes)
                break;
            bytes.resize(std::min(2 * bytes.size(), kMaxBytes + 1));
        }
        const ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failWith(std::strerror(errno));
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got > kMaxBytes)
        return failWith("it is larger than " + std::to_string(kMaxBytes >> 20) + " MiB");
    bytes.resize(got);
    return true;
}

bool BinaryFile::write(const std::string& path, const std::string& bytes, std::string& error)
{
    OutputTarget target;
    return target.open(path, error) && target.write(bytes.data(), bytes.size(), error) && target.commit(error);
}
