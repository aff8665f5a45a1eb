/*
 * Sets up a plug-in for fuzzing in its own temporary settings folder and puts it back after each
 * input. The constructor makes the folder, brings the plug-in up in stereo at 48000, builds a
 * decaying test signal and records every parameter's value and the preset files present. restore
 * returns the parameters to those values and deletes preset files that appeared since;
 * processBlockExpectingFiniteOutput runs the test signal and aborts on non-finite output.
 */
#include "fuzz/FuzzSession.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "presets/PresetManager.h"

namespace
{
// The error_code overload gives an empty list when the presets folder is missing; sorting lets
// restore compare lists and use binary_search.
std::vector<std::string> presetFiles(const std::string& settingsFolder)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(settingsFolder) / PresetManager::kFolderName, ec))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

[[noreturn]] void fatal(const char* what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}
} // namespace

std::string makeFuzzSettingsFolder()
{
    // Static because the atexit callback can capture nothing; each call makes a new folder and
    // overwrites it.
    static std::string folder;
    folder = (std::filesystem::temp_directory_path() / "tolves-fuzz-XXXXXX").string();
    // mkdtemp replaces the six X's in the buffer in place.
    if (::mkdtemp(folder.data()) == nullptr)
        fatal("cannot make a temporary settings folder");
    ::setenv("TOLVES_SETTINGS_DIR", folder.c_str(), 1);
    // libFuzzer ends a timed run with exit(), so the folder goes then; a crash leaves it
    // for a look.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    return folder;
}

void writeFuzzFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    // Checked after close, so a failed write or flush is caught too.
    if (!out)
        fatal("cannot write the input's file");
}

FuzzSession::FuzzSession(bool withEditor)
    : mSettingsFolder(makeFuzzSettingsFolder()),
      mPlugin(std::make_unique<TarvelTolvesKJ8>(fw::InstanceInfo{})),
      mInL(kBlock), mInR(kBlock), mOutL(kBlock), mOutR(kBlock)
{
    if (!mPlugin->hostSetChannelCounts(2, 2) || !mPlugin->hostReset(48000.0, kBlock))
        fatal("the plug-in refused stereo at 48 kHz");
    mPlugin->hostIdentify();
    if (withEditor)
        mPlugin->hostOpenEditor(mView);
    for (int i = 0; i < kBlock; ++i)
    {
        const double decay = std::exp(-0.02 * i);
        mInL[static_cast<std::size_t>(i)] = 0.9 * decay * std::sin(0.11 * i);
        mInR[static_cast<std::size_t>(i)] = 0.7 * decay * std::sin(0.05 * i);
    }
    // Recorded after the setup above, so restore returns to the values the plug-in had then.
    for (int index = 0; index < mPlugin->paramCount(); ++index)
        mInitialValues.push_back(mPlugin->param(index).value());
    mInitialPresetFiles = presetFiles(mSettingsFolder);
}

void FuzzSession::removePresetFiles()
{
    for (const std::string& file : presetFiles(mSettingsFolder))
        std::filesystem::remove(file);
    // With an empty snapshot, the next restore removes any preset file it finds.
    mInitialPresetFiles.clear();
}

void FuzzSession::processBlockExpectingFiniteOutput()
{
    const double* in[2] = {mInL.data(), mInR.data()};
    double* out[2] = {mOutL.data(), mOutR.data()};
    mPlugin->hostProcessBlock(in, out, kBlock, 120.0);
    for (int i = 0; i < kBlock; ++i)
        if (!std::isfinite(mOutL[static_cast<std::size_t>(i)]) || !std::isfinite(mOutR[static_cast<std::size_t>(i)]))
            fatal("an output sample is not finite");
}

void FuzzSession::restore()
{
    // The values set directly rather than through a saved state, which would parse a
    // document on every input and halve the runs per second.
    for (int index = 0; index < mPlugin->paramCount(); ++index)
        mPlugin->param(index).set(mInitialValues[static_cast<std::size_t>(index)]);
    mPlugin->applyAllParams();
    mPlugin->setBypassed(false);
    const std::vector<std::string> now = presetFiles(mSettingsFolder);
    // A snapshot file deleted since is not recreated; only files that are new get removed.
    if (now != mInitialPresetFiles)
    {
        for (const std::string& file : now)
            if (!std::binary_search(mInitialPresetFiles.begin(), mInitialPresetFiles.end(), file))
                std::filesystem::remove(file);
    }
}
