// The preferences file as it may lie in the settings folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzSession.h"
#include "presets/PreferencesFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = makeFuzzSettingsFolder();
    static const std::string path = PreferencesFile::path(folder);
    writeFuzzFile(path, data, size);
    const Preferences preferences = PreferencesFile::LoadPreferences(folder);
    if (preferences.dark < 0 || preferences.dark > 2)
        std::abort(); // a theme outside the three reads as 0
    return 0;
}
