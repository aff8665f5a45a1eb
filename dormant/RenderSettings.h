#pragma once

#include "dormant/SurfaceMaterial.h"
#include "dormant/Vec3.h"

#include <array>
#include <cstdint>

// What a rendering needs of the renderer's settings: the room, the sources and
// receivers, the walls and the ray budget. A request hands the worker a copy.
struct RenderSettings
{
    double sampleRate = 44100.0;
    Vec3 roomSize{5.0, 5.0, 3.0};
    int channels = 2; // 1 traces source 0 only
    std::array<Vec3, 2> sources{};
    std::array<Vec3, 2> receivers{Vec3{2.5, 2.5, 1.5}, Vec3{2.5, 2.5, 1.5}};
    int receiverMode = 0; // 0 one listening point, 1 two points, 2 a pair around a centre
    double receiverRadius = 0.2;
    double captureMargin = 0.0;
    bool scaleEnergyByRadius = false;
    bool scaleRaysByRadius = false;
    std::array<SurfaceMaterial, 6> surfaces{};
    int rays = 2000;
    int bounces = 200;
    double quality = 0.5;
    bool openCeiling = false;
    std::uint32_t seed = 12345;
};
