#pragma once

#include <optional>
#include <string>
#include <string_view>

// The few file-system steps the settings and preset files need.
namespace file_access
{

// Creates the folder (one level) when stat of it fails, with the user's default
// permissions; never changes the mode of an existing folder.
// 0 when something exists at the path or it was created, -1 otherwise.
int ensureFolder(const std::string& path);

// True when stat of the path succeeds, whatever the entry is.
bool exists(const std::string& path);

// The whole content of a regular file, or nothing when it cannot be opened or read or
// is no regular file (a folder, a FIFO, a device); never waits for a writer.
std::optional<std::string> readWhole(const std::string& path);

// Replaces the file's content without ever leaving it half written: the text goes
// to a new hidden file in the same folder, which is then renamed over the old one.
// On any failure the old file is left as it was and false is returned; a file the
// user may not write is not replaced either. The replacement keeps the old file's
// permissions. A symbolic link is followed, so the file it points to is replaced.
bool replaceWhole(const std::string& path, std::string_view text);

} // namespace file_access
