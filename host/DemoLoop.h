#pragma once

#include "host/AudioFile.h"

// A synthesised drum loop (kick, snare, hi-hats) that lets the plug-in be heard
// and measured on a machine with no audio files at hand.
class DemoLoop
{
public:
    static constexpr double kSampleRate = 44100.0;
    static constexpr double kTempo = 120.0;
    static constexpr int kBars = 2;

    static AudioBuffer render();
};
