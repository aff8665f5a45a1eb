#pragma once

#include <string>

// The "meters" document: input and output peak levels in dBFS and the boost meter's
// gain change in dB. The loudness members are fixed: the plug-in measures none.
class MetersDocument
{
public:
    static constexpr float kLevelFloor = 1e-6f; // at or below it a level shows as silent
    static constexpr double kSilentDb = -60.0;
    static constexpr double kLoudness = -70.0;

    // Linear peaks and the gain change in dB, as block processing leaves them.
    struct Levels
    {
        float inL = 0.0f;
        float inR = 0.0f;
        float outL = 0.0f;
        float outR = 0.0f;
        float boost = 0.0f;
    };

    // 20 x log10 of a linear level in single precision, kSilentDb at or below kLevelFloor;
    // a level that is not finite counts as the largest finite float.
    static double levelDb(float level) noexcept;

    static std::string text(const Levels& levels);
};
