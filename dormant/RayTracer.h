#pragma once

#include "dormant/PathSet.h"
#include "dormant/RenderBudget.h"
#include "dormant/RenderSettings.h"
#include "dormant/SeededRandom.h"
#include "dormant/Vec3.h"

#include <atomic>
#include <cstdint>

// Traces rays from each source through the rectangular room, reflecting and
// scattering them off the six walls, and keeps every arrival inside a receiver's
// capture sphere as a path. A rendering gives up as soon as a newer request exists.
class RayTracer
{
public:
    RayTracer(const RenderSettings& settings, const std::atomic<std::uint64_t>& latestRequest,
              std::uint64_t requestId);

    static RenderBudget budget(const RenderSettings& settings);
    // Inward normal of wall 0 (x = 0), 1 (x = size), 2 (y = size), 3 (y = 0),
    // 4 (the ceiling) or 5 (the floor); any other index gives (0, 0, 0).
    static Vec3 wallNormal(int wall) noexcept;

    // Renders into paths, which must be empty. False when a newer request overtook
    // this one; the paths are then incomplete.
    bool render(PathSet& paths);
    // The generator's state, to be continued by the next rendering.
    std::uint32_t seed() const noexcept { return mRandom.state(); }

private:
    enum class Progress
    {
        going,
        full,      // the path budget is reached: the rendering is complete
        overtaken, // a newer request exists
    };

    struct Ray
    {
        Vec3 position;
        Vec3 direction;
        double bandLow = 1.0;
        double bandHigh = 1.0;
        double upperHz = ReflectionPath::kFullUpperHz;
        double lowerHz = ReflectionPath::kFullLowerHz;
        double travelled = 0.0;
    };

    bool overtaken() const noexcept;
    int receiverCount() const noexcept;
    Progress traceSource(int source, PathSet& paths);
    Progress traceRay(int source, Ray ray, PathSet& paths);
    // The nearest wall ahead and its distance; false when none is hit.
    bool nearestWall(const Ray& ray, double& distance, int& wall) const noexcept;
    void reflect(Ray& ray, int wall, double scattering);
    Progress keep(PathSet& paths, ReflectionPath path) const;
    void finish(PathSet& paths) const;

    RenderSettings mSettings;
    RenderBudget mBudget;
    const std::atomic<std::uint64_t>& mLatestRequest;
    std::uint64_t mRequestId;
    SeededRandom mRandom;
};
