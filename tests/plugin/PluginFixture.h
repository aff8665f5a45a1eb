#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "plugin/TarvelTolvesKJ8.h"
#include "support/RecordingWebView.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

// A plug-in whose settings folder is a fresh temporary folder, with helpers to drive
// it the way a host does.
class PluginFixture : public ::testing::Test
{
protected:
    TempFolder settings;
    ScopedEnv settingsEnv{"TOLVES_SETTINGS_DIR", settings.path()};

    static std::unique_ptr<TarvelTolvesKJ8> make(fw::PluginFormat format = fw::PluginFormat::Vst3)
    {
        fw::InstanceInfo info;
        info.format = format;
        return std::make_unique<TarvelTolvesKJ8>(info);
    }

    // Sets a parameter from another thread than the audio thread, as the page does,
    // stored and handed to the parameter hook.
    static void setFromUi(TarvelTolvesKJ8& plugin, int index, double value)
    {
        plugin.param(index).set(value);
        plugin.OnParamValueChanged(index, fw::ParamSource::Page, fw::PluginBase::kNoSampleOffset);
    }

    static void start(TarvelTolvesKJ8& plugin, int nIn = 2, int nOut = 2, double rate = 44100.0, int block = 512)
    {
        ASSERT_TRUE(plugin.hostSetChannelCounts(nIn, nOut));
        ASSERT_TRUE(plugin.hostReset(rate, block));
    }

    // Runs one block of stereo silence so queued parameter changes reach the engines.
    static void flush(TarvelTolvesKJ8& plugin)
    {
        std::vector<double> l(1, 0.0), r(1, 0.0);
        const double* in[2] = {l.data(), r.data()};
        double* out[2] = {l.data(), r.data()};
        plugin.hostProcessBlock(in, out, 1);
    }

    static void openEditor(TarvelTolvesKJ8& plugin, fw::RecordingWebView& view)
    {
        plugin.attachWebView(view);
        plugin.OnEditorOpened();
    }
};
