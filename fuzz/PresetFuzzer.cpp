// A preset file as it may lie in the user's presets folder: listed, loaded, applied, then one block.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fuzz/FuzzSession.h"
#include "presets/PresetManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzSession session;
    static const bool presetsRemoved = (session.removePresetFiles(), true);
    (void)presetsRemoved;
    static const std::string path =
        (std::filesystem::path(session.settingsFolder()) / PresetManager::kFolderName / "Fuzzed.json").string();
    writeFuzzFile(path, data, size);
    session.plugin().listPresetNames();
    session.plugin().loadPresetNamed("Fuzzed");
    session.processBlockExpectingFiniteOutput();
    std::filesystem::remove(path);
    session.restore();
    return 0;
}
