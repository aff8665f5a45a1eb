/*
 * Simulates sound in a box-shaped room. render runs traceSource for each source, which offers the
 * direct sound to each receiver and then sends rays along a golden-angle spiral through traceRay.
 * traceRay follows a ray from wall to wall, records a path whenever a segment enters a receiver's
 * capture sphere, and reflects it with scattering drawn from mRandom, so results depend on the
 * order rays are traced. keep appends each path and reports when maxPaths is reached, after which
 * finish rescales the gains and designs the filters. The tracer periodically compares
 * mLatestRequest with its own id and stops if they differ.
 */
#include "dormant/RayTracer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kMaxRays = 12000;
constexpr int kMaxPaths = 500000;
constexpr double kMinPathLength = 0.1;       // metres
constexpr double kGoldenAngle = 2.399963229728653;
constexpr double kDirectionEpsilon = 1e-6;   // smaller direction components hit no wall
constexpr double kNearestHit = 1e-6;         // nearer wall hits are the wall just left
constexpr double kFarthestHit = 1e30;
constexpr double kWallOffset = 1e-4;         // a reflected ray restarts this far inside the room
constexpr double kLowestEnergy = 1e-6;
constexpr double kLogBandSpan = 6.907755278982137; // ln(20 kHz / 20 Hz)
constexpr double kDirectAbsorption = 0.01;  // per metre of direct sound
constexpr int kRaysPerCheck = 256;           // how often a rendering looks for a newer request
constexpr int kSegmentsPerCheck = 64;

// x rounded half away from zero and held within lo..hi; not a number gives lo.
int nearestWithin(double x, int lo, int hi) noexcept
{
    const double r = std::round(x);
    // Written as a negated comparison so that a NaN, which fails every comparison, also returns
    // lo.
    if (!(r >= lo))
        return lo;
    return r > hi ? hi : static_cast<int>(r);
}

int nearest(double x) noexcept
{
    return nearestWithin(x, 0, kMaxPaths);
}

double coordinate(const Vec3& v, int axis) noexcept
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

Vec3 normalised(Vec3 v) noexcept
{
    const double length = v.length();
    return length > 1e-9 ? (1.0 / length) * v : v;
}

Vec3 mirrored(Vec3 direction, Vec3 normal) noexcept
{
    return direction - (2.0 * direction.dot(normal)) * normal;
}
} // namespace

RayTracer::RayTracer(const RenderSettings& settings, const std::atomic<std::uint64_t>& latestRequest,
                     std::uint64_t requestId)
    : mSettings(settings), mBudget(budget(settings)), mLatestRequest(latestRequest), mRequestId(requestId),
      mRandom(settings.seed)
{
}

RenderBudget RayTracer::budget(const RenderSettings& s)
{
    RenderBudget b;
    const double f = std::max(std::min(1.0, s.quality), 0.0);
    const double horizontal = std::sqrt(s.roomSize.x * s.roomSize.x + s.roomSize.y * s.roomSize.y);
    // Worked example: a room 14.4 m by 10.8 m gives horizontal 18 and size 1. With rays 1000 in
    // stereo at quality 1, raysPerSource is 1000 and wantedPaths is round(0.75 * 2000) = 1500.
    // lowerPaths is 300 and upperPaths is 2200, so maxPaths = min(2200, max(300, 1500)) = 1500.
    double size = std::pow(std::max(0.05, horizontal / 18.0), 0.9);
    if (s.openCeiling)
        size *= 1.15;
    size = std::clamp(size, 0.22, 8.0);
    b.sizeFactor = size;

    const int rays = std::max(s.rays, 1);
    b.raysPerSource = nearestWithin(s.rays * size, 1, kMaxRays);
    const int totalRays = s.channels == 2 ? 2 * rays : rays;
    b.wantedPaths = nearest((0.45 + 0.3 * f) * nearest(size * totalRays));
    b.lowerPaths = nearestWithin(300.0 * size, 180, 1600);
    b.upperPaths = std::max(nearest(2200.0 * size), 800);
    b.maxPaths = std::min({b.upperPaths, std::max(b.lowerPaths, b.wantedPaths), kMaxPaths});
    if (s.openCeiling)
        b.maxPaths = nearest(0.85 * b.maxPaths);

    // With the size-1 room and a closed ceiling the floor is 1.4e-6; rooms above size 1 lower it
    // by the square root of the size, never below 2e-7.
    b.gainFloor = std::max(2e-7, (s.openCeiling ? 7e-7 : 1.4e-6) / std::sqrt(std::max(size, 1.0)));

    const double rs = s.receiverRadius;
    const double rt = rs + s.captureMargin;
    b.captureRadius = rt;
    const bool radiiPositive = rs > 0.0 && rt > 0.0;
    // When either radius is not positive the ratio is 1, and the radius-based scalings below are
    // skipped.
    const double ratio = radiiPositive ? rs / rt : 1.0;
    if (s.scaleRaysByRadius && radiiPositive)
    {
        const double share = std::min(0.7, (s.openCeiling ? 0.5 : 0.28) + 0.08 * std::min(0.25 * size, 1.0));
        b.raysPerSource = std::clamp(
            std::max(nearest(share * b.raysPerSource), nearest(ratio * b.raysPerSource)), 1, kMaxRays);
    }
    const double normalisingRays = s.scaleRaysByRadius ? b.raysPerSource : rays;
    // Energy per ray is 100 over the rays actually traced when scaled by radius, else over the
    // requested count; 1000 rays give 0.1 before the ratio and open-ceiling factors.
    b.energyFactor = 100.0 / normalisingRays * (s.scaleEnergyByRadius && radiiPositive ? ratio : 1.0);
    if (s.openCeiling)
        b.energyFactor *= 1.45;
    return b;
}

Vec3 RayTracer::wallNormal(int wall) noexcept
{
    switch (wall)
    {
    case 0: return {1.0, 0.0, 0.0};
    case 1: return {-1.0, 0.0, 0.0};
    case 2: return {0.0, -1.0, 0.0};
    case 3: return {0.0, 1.0, 0.0};
    case 4: return {0.0, 0.0, -1.0};
    case 5: return {0.0, 0.0, 1.0};
    default: return {};
    }
}

bool RayTracer::overtaken() const noexcept
{
    return mLatestRequest.load(std::memory_order_relaxed) != mRequestId;
}

int RayTracer::receiverCount() const noexcept
{
    return mSettings.receiverMode == 0 ? 1 : 2;
}

bool RayTracer::render(PathSet& paths)
{
    paths.reserve(static_cast<std::size_t>(mBudget.maxPaths));
    const int sources = mSettings.channels == 2 ? 2 : 1;
    for (int source = 0; source < sources; ++source)
    {
        const Progress progress = traceSource(source, paths);
        // An overtaken rendering returns at once without finish, leaving gains unscaled and
        // filters undesigned; a full one skips any remaining source and is still finished.
        if (progress == Progress::overtaken)
            return false;
        if (progress == Progress::full)
            break;
    }
    finish(paths);
    return true;
}

RayTracer::Progress RayTracer::traceSource(int source, PathSet& paths)
{
    if (overtaken())
        return Progress::overtaken;
    const Vec3 origin = mSettings.sources[static_cast<std::size_t>(source)];
    for (int receiver = 0; receiver < receiverCount(); ++receiver)
    {
        const Vec3 target = mSettings.receivers[static_cast<std::size_t>(receiver)];
        // The direct path is at least kMinPathLength long; a receiver 10 m away gets exp(-0.1) ≈
        // 0.905 times energyFactor.
        const double d = std::max(kMinPathLength, (origin - target).length());
        const double gain = std::exp(-kDirectAbsorption * d) * mBudget.energyFactor;
        if (gain >= mBudget.gainFloor
            && keep(paths, {d, d / ReflectionPath::kSpeedOfSound, gain, ReflectionPath::kFullUpperHz,
                            ReflectionPath::kFullLowerHz, source, receiver}) == Progress::full)
            return Progress::full;
    }

    // Directions on a golden-angle spiral over the sphere.
    const int rays = mBudget.raysPerSource;
    // Dividing by rays - 1 spreads y from 1 at the first ray to -1 at the last; with two rays the
    // divisor is 1, so they point along +y and -y.
    const double spread = rays < 3 ? 1.0 : rays - 1.0;
    for (int m = 0; m < rays; ++m)
    {
        if (m % kRaysPerCheck == 0 && overtaken())
            return Progress::overtaken;
        const double y = 1.0 - 2.0 * m / spread;
        const double r = std::sqrt(std::max(0.0, 1.0 - y * y));
        const double phi = m * kGoldenAngle;
        Vec3 direction{std::cos(phi) * r, y, std::sin(phi) * r};
        if (mSettings.openCeiling)
            direction.z = -std::abs(direction.z);
        const Progress progress = traceRay(source, Ray{origin, direction}, paths);
        if (progress != Progress::going)
            return progress;
    }
    return Progress::going;
}

bool RayTracer::nearestWall(const Ray& ray, double& distance, int& wall) const noexcept
{
    const Vec3& size = mSettings.roomSize;
    distance = kFarthestHit;
    wall = -1;
    const auto consider = [&](int axis, int candidate, double t) {
        // The negated test also rejects a NaN distance; hits closer than kNearestHit, or no nearer
        // than the best so far, are skipped.
        if (!(t > kNearestHit && t < distance))
            return;
        const Vec3 hit = ray.position + t * ray.direction;
        for (int other = 0; other < 3; ++other)
            if (other != axis && !(coordinate(hit, other) >= 0.0 && coordinate(hit, other) <= coordinate(size, other)))
                return;
        distance = t;
        wall = candidate;
    };
    // Walls by axis: the one at the far side (positive direction) and the one at 0.
    constexpr int kFarWall[3] = {1, 2, 4};
    constexpr int kNearWall[3] = {0, 3, 5};
    for (int axis = 0; axis < 3; ++axis)
    {
        const double p = coordinate(ray.position, axis);
        const double d = coordinate(ray.direction, axis);
        const bool ceiling = axis == 2;
        // An upward ray under an open ceiling finds no wall on that axis, so it may hit nothing
        // and end.
        if (d > kDirectionEpsilon && !(ceiling && mSettings.openCeiling))
            consider(axis, kFarWall[axis], (coordinate(size, axis) - p) / d);
        else if (d < -kDirectionEpsilon)
            consider(axis, kNearWall[axis], -p / d);
    }
    return wall >= 0;
}

RayTracer::Progress RayTracer::traceRay(int source, Ray ray, PathSet& paths)
{
    const double rt2 = mBudget.captureRadius * mBudget.captureRadius;
    double energy = 1.0;
    for (int segment = 0; segment < mSettings.bounces; ++segment)
    {
        if (segment % kSegmentsPerCheck == 0 && overtaken())
            return Progress::overtaken;
        double t = 0.0;
        int wall = -1;
        const bool hit = nearestWall(ray, t, wall);

        // The first segment leaves the source; the direct sound covers it.
        if (segment >= 1)
            for (int receiver = 0; receiver < receiverCount(); ++receiver)
            {
                const Vec3 v = mSettings.receivers[static_cast<std::size_t>(receiver)] - ray.position;
                const double along = v.dot(ray.direction);
                // across2 is the squared distance from the receiver to the ray's line, compared
                // with the squared capture radius.
                const double across2 = v.dot(v) - along * along;
                if (along < 0.0 || across2 > rt2)
                    continue;
                // Distance along the ray to the sphere's surface, or 0 when the ray starts inside:
                // along 5, across2 0.04 and rt2 0.25 give 5 - sqrt(0.21) ≈ 4.54.
                const double entry = std::max(0.0, along - std::sqrt(rt2 - across2));
                if (hit && entry > t)
                    continue;
                const double length = std::max(kMinPathLength, ray.travelled + entry);
                const double gain = energy * mBudget.energyFactor;
                if (gain >= mBudget.gainFloor
                    && keep(paths, {length, length / ReflectionPath::kSpeedOfSound, gain, ray.upperHz, ray.lowerHz,
                                    source, receiver}) == Progress::full)
                    return Progress::full;
            }
        if (!hit)
            return Progress::going;

        const Vec3 hitPoint = ray.position + t * ray.direction;
        const SurfaceMaterial& m = mSettings.surfaces[static_cast<std::size_t>(wall)];
        const double lowWeight =
            m.split ? std::clamp(std::log(std::clamp(m.crossoverHz, 20.0, 20000.0) / 20.0) / kLogBandSpan, 0.0, 1.0)
                    : 0.5;
        const double highWeight = 1.0 - lowWeight;
        // Scattering grows with the order of the reflection.
        const double scattering =
            std::max(std::min(0.9, segment / 200.0), m.scatterLow * lowWeight + m.scatterHigh * highWeight);
        reflect(ray, wall, scattering);

        ray.bandLow *= std::sqrt(std::max(m.reflectLow, 0.0));
        ray.bandHigh *= std::sqrt(std::max(m.reflectHigh, 0.0));
        energy = ray.bandLow * lowWeight + ray.bandHigh * highWeight;
        if (!(energy > kLowestEnergy))
            return Progress::going;
        // A ray's band only narrows: each wall can lower its upper limit or raise its lower one.
        ray.upperHz = std::min(ray.upperHz, m.upperHz);
        ray.lowerHz = std::max(ray.lowerHz, m.lowerHz);
        // Restarting kWallOffset inside along the inward normal keeps the next search from finding
        // the same wall at almost zero distance.
        ray.position = hitPoint + kWallOffset * wallNormal(wall);
        ray.travelled += t;
    }
    return Progress::going;
}

void RayTracer::reflect(Ray& ray, int wall, double scattering)
{
    const Vec3 normal = wallNormal(wall);
    ray.direction = mirrored(ray.direction, normal);
    if (scattering > 0.0)
    {
        // Three draws per scattered reflection advance the shared generator, so every later ray's
        // scattering depends on this one.
        const double a = mRandom.next();
        const double b = mRandom.next();
        const double c = mRandom.next();
        const Vec3 random = normalised({2.0 * a - 1.0, 2.0 * b - 1.0, 2.0 * c - 1.0});
        ray.direction = normalised(ray.direction + scattering * random);
        if (ray.direction.dot(normal) < 0.0)
            ray.direction = mirrored(ray.direction, normal);
    }
}

RayTracer::Progress RayTracer::keep(PathSet& paths, ReflectionPath path) const
{
    paths.add(path);
    // The path is added before the test, and full ends every loop, so a rendering that fills up
    // stops with exactly maxPaths paths.
    return static_cast<int>(paths.size()) >= mBudget.maxPaths ? Progress::full : Progress::going;
}

void RayTracer::finish(PathSet& paths) const
{
    double sum = 0.0;
    for (const auto& path : paths.paths)
        sum += path.gain * path.gain;
    if (sum > 1e-18)
    {
        // Brings the set's energy to a fixed level, within limits that grow with the room.
        const double scale = std::min(std::min(80.0, 20.0 * std::sqrt(std::max(mBudget.sizeFactor, 1.0))),
                                      std::max(0.2, 1.35 / std::sqrt(sum)));
        for (auto& path : paths.paths)
            path.gain *= scale;
    }
    paths.designFilters(mSettings.sampleRate);
}
