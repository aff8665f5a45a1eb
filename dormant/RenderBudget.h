#pragma once

// How much a rendering traces and keeps, derived from the settings before tracing.
struct RenderBudget
{
    double sizeFactor = 1.0; // grows with the room's horizontal extent
    int raysPerSource = 1;
    int wantedPaths = 0;
    int lowerPaths = 0;
    int upperPaths = 0;
    int maxPaths = 0;
    double gainFloor = 0.0;    // quieter arrivals are not kept
    double captureRadius = 0.0; // receiver radius plus the capture margin
    double energyFactor = 0.0;  // gain of a ray's unit energy
};
