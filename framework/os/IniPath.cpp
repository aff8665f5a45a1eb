/*
 * Picks the per-user settings folder from the environment. It tries an explicit override first,
 * then an absolute XDG data home, then the home folder's .local/share. For the two data-home forms
 * it first creates any missing level of the base folder, but not the plug-in's own folder, and
 * returns the base joined with the plug-in name.
 */
#include "framework/os/IniPath.h"

#include <sys/stat.h>

#include <cstdlib>

namespace fw
{
namespace
{
constexpr const char* kOverrideVariable = "TOLVES_SETTINGS_DIR";
constexpr const char* kDataHomeVariable = "XDG_DATA_HOME";
constexpr const char* kHomeVariable = "HOME";
constexpr std::string_view kDataHomeUnderHome = "/.local/share";
constexpr mode_t kDefaultFolderMode = 0777; // filtered by the umask

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// "/a/b/" -> "/a/b"; "/" -> "" (so that appending "/name" gives "/name").
std::string withoutTrailingSeparators(std::string path)
{
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

// mkdir -p: every missing level of an absolute or relative path, one at a time.
void makeFolders(const std::string& path)
{
    // The search starts at 1 so a leading '/' never yields an empty first level; each pass takes
    // one more level, and the pass with npos takes the whole path.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1))
    {
        const std::string level = path.substr(0, end);
        struct stat info{};
        if (!level.empty() && ::stat(level.c_str(), &info) != 0)
            ::mkdir(level.c_str(), kDefaultFolderMode);
        if (end == std::string::npos)
            return;
    }
}

std::string inDataHome(const std::string& dataHome, std::string_view pluginName)
{
    const std::string base = withoutTrailingSeparators(dataHome);
    makeFolders(base);
    return base + "/" + std::string(pluginName);
}
} // namespace

std::string INIPath(std::string_view pluginName)
{
    if (const std::string overridden = environment(kOverrideVariable); !overridden.empty())
    {
        const std::string folder = withoutTrailingSeparators(overridden);
        // An override of "/" trims to nothing, so the root is returned as "/".
        return folder.empty() ? std::string("/") : folder;
    }

    // A relative or empty XDG_DATA_HOME is skipped and the home folder is tried next.
    if (const std::string dataHome = environment(kDataHomeVariable); dataHome.starts_with('/'))
        return inDataHome(dataHome, pluginName);

    if (const std::string home = environment(kHomeVariable); !home.empty())
        return inDataHome(withoutTrailingSeparators(home) + std::string(kDataHomeUnderHome), pluginName);

    return {};
}

} // namespace fw
