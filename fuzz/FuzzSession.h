#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/editor/WebView.h"
#include "framework/plugin/ByteChunk.h"
#include "plugin/TarvelTolvesKJ8.h"

// One plug-in for a whole fuzzing process, built once because construction writes the
// factory presets and decodes the page: its settings folder is a fresh temporary one,
// it is reset for stereo at 48 kHz, and after every input it goes back to the state it
// had at the start.
class FuzzSession
{
public:
    static constexpr int kBlock = 32;

    // The editor open on a web view that drops every script, when withEditor.
    explicit FuzzSession(bool withEditor = false);

    TarvelTolvesKJ8& plugin() noexcept { return *mPlugin; }
    const std::string& settingsFolder() const noexcept { return mSettingsFolder; }

    // Removes the factory preset files written at construction, so that listing the
    // presets reads only what the input wrote.
    void removePresetFiles();

    // One block of a burst through the plug-in; aborts when an output sample is not finite.
    void processBlockExpectingFiniteOutput();

    // The parameters of the start restored, bypass off, and user presets that the input
    // saved removed, so that no input depends on the ones before it.
    void restore();

private:
    class SilentWebView final : public fw::WebView
    {
    public:
        void evaluateScript(std::string_view) override {}
        void loadHtml(std::string_view) override {}
        void loadFile(std::string_view) override {}
    };

    std::string mSettingsFolder;
    std::unique_ptr<TarvelTolvesKJ8> mPlugin;
    SilentWebView mView;
    std::vector<double> mInitialValues;
    std::vector<std::string> mInitialPresetFiles;
    std::vector<double> mInL, mInR, mOutL, mOutR;
};

// Writes bytes to a file whole; aborts when it cannot, since every later result would be void.
void writeFuzzFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// A fresh temporary folder, made once per process and removed at its exit;
// TOLVES_SETTINGS_DIR points at it.
std::string makeFuzzSettingsFolder();
