#pragma once

// One arrival of a source's sound at a receiver.
struct ReflectionPath
{
    double distance = 0.1; // metres travelled, at least 0.1
    double delay = 0.0;    // distance / speed of sound, seconds
    double gain = 0.0;
    double upperHz = 20000.0;
    double lowerHz = 20.0;
    int source = 0;   // 0 plays the left input, 1 the right
    int receiver = 0; // 0 feeds the left output, 1 the right

    static constexpr double kSpeedOfSound = 343.0;
    static constexpr double kFullUpperHz = 20000.0; // band limits of an unfiltered path
    static constexpr double kFullLowerHz = 20.0;
};
