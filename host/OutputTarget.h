#pragma once

#include <string>

// Where a file the host writes goes, decided by what the path names:
// - nothing yet, or a regular file: a temporary file with a short name in the same folder,
//   renamed over the path by commit, so a failed run leaves the old file as it was;
// - a symbolic link: what it points to, by the same rules (the temporary file goes beside
//   the link's target and the link stays);
// - a device or FIFO: the path itself, written in place and never replaced. Output that
//   needs to seek (a WAV header filled in at the end) and cannot, on a FIFO, is gathered in
//   a nameless temporary file and copied to it by commit.
// Anything else (a folder, a socket, an empty path) is refused with one line of text.
// A target destroyed without commit removes its temporary file.
class OutputTarget
{
public:
    OutputTarget() = default;
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    // False with error set when the path cannot be written.
    bool open(const std::string& path, std::string& error);
    // The descriptor to write to, which can seek.
    int descriptor() const noexcept { return mWriteFd; }
    // Writes all of bytes; false with error set when it cannot.
    bool write(const void* bytes, std::size_t size, std::string& error);
    // Puts what was written in place; false with error set when it cannot.
    bool commit(std::string& error);
    // Closes and removes the temporary file, if any.
    void abandon() noexcept;

    const std::string& path() const noexcept { return mPath; }

private:
    bool openTemporaryBeside(const std::string& destination, std::string& error);
    bool openStaging(std::string& error);
    bool fail(std::string& error, const std::string& what, int code);

    std::string mPath;        // as given
    std::string mDestination; // the file renamed over, the links followed
    std::string mTemporary;   // beside it; empty when written in place
    int mTemporarySlot = -1;
    int mWriteFd = -1;
    int mDeviceFd = -1; // a device or FIFO written in place
};
