#pragma once

// The acoustic behaviour of one wall: energy reflection and scattering below and
// above a crossover, and the band limits the wall imposes on a ray.
struct SurfaceMaterial
{
    double reflectAverage = 0.8;
    double scatterAverage = 0.5;
    double reflectLow = 0.8;
    double reflectHigh = 0.8;
    double scatterLow = 0.5;
    double scatterHigh = 0.5;
    bool split = false; // the crossover below is in use
    double crossoverHz = 700.0;
    double upperHz = 20000.0;
    double lowerHz = 20.0;

    friend bool operator==(const SurfaceMaterial&, const SurfaceMaterial&) = default;
};
