/*
 * Checks the ray tracer and the background renderer through their public calls. It covers the
 * render budget derived from room, rays and quality, paths compared with geometry worked out
 * independently in the tests, and invariants every rendered set keeps. It also covers
 * reproducibility per seed, giving up when a render is overtaken, and the renderer's setters,
 * random sequence, rate handling and surface handling. Expected numbers are written out in full,
 * so a change in any derivation shows up as a named failing case.
 */
#include "dormant/BackgroundRenderer.h"
#include "dormant/RayTracer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace
{
PathSet render(const RenderSettings& settings)
{
    // The tracer is given 1 against a latest value of 1. OvertakenRenderingGivesUp shows that a
    // larger latest value makes render return false.
    std::atomic<std::uint64_t> latest{1};
    RayTracer tracer(settings, latest, 1);
    PathSet paths;
    // An EXPECT here, not an ASSERT, so a failed render still returns its possibly empty set, and
    // the caller's size checks report it.
    EXPECT_TRUE(tracer.render(paths));
    return paths;
}

// Compares each coordinate within 1e-12 and labels the failure with the given text.
void expectPoint(Vec3 got, Vec3 expected, const char* what)
{
    EXPECT_NEAR(got.x, expected.x, 1e-12) << what;
    EXPECT_NEAR(got.y, expected.y, 1e-12) << what;
    EXPECT_NEAR(got.z, expected.z, 1e-12) << what;
}
} // namespace

TEST(RayTracer, BudgetFollowsRoomRaysAndQuality)
{
    // A wanted path count too large to be kept as it is; only its effect on maxPaths counts.
    constexpr int kPastThePathLimit = -1;
    struct Case
    {
        const char* name;
        Vec3 room;
        int rays, channels;
        double quality;
        bool openCeiling, scaleRays, scaleEnergy;
        double margin;
        RenderBudget expected;
    };
    // Each row gives room, rays, channels, quality, open ceiling, ray and energy scaling by radius
    // and capture margin. Then comes the expected budget in the order checked below. In the
    // defaults row, 2000 × 0.43131 ≈ 863 rays per source, and maxPaths is the upper 949, below the
    // wanted 1035.
    const Case cases[] = {
        {"defaults", {5, 5, 3}, 2000, 2, 0.5, false, false, false, 0.0,
         {0.43131, 863, 1035, 180, 949, 949, 1.4e-6, 0.2, 0.05}},
        {"open hall, one channel", {20, 15, 6}, 4040, 1, 1.0, true, false, false, 0.0,
         {1.54561, 6244, 4683, 464, 3400, 2890, 5.6305231e-7, 0.2, 0.035891089}},
        {"widened capture", {8, 6, 3}, 8000, 2, 0.0, false, true, true, 0.3,
         {0.58919, 1886, 4242, 180, 1296, 1296, 1.4e-6, 0.5, 0.021208908}},
        {"largest", {200, 200, 3}, 12000, 2, 1.0, false, false, false, 0.0,
         {8.0, 12000, 144000, 1600, 17600, 17600, 4.9497475e-7, 0.2, 100.0 / 12000}},
        // Too few rays to want the floor's paths: the floor holds, at 180 or at 300 b.
        {"few rays, floor of 180", {5, 5, 3}, 100, 1, 0.0, false, false, false, 0.0,
         {0.43131, 43, 19, 180, 949, 180, 1.4e-6, 0.2, 1.0}},
        {"few rays in an open hall, floor of 300 b", {20, 15, 6}, 200, 1, 0.2, true, false, false, 0.0,
         {1.54561, 309, 158, 464, 3400, 394, 5.6305231e-7, 0.2, 0.725}},
        // More rays than the setters allow: 1.2 million paths wanted, beyond the path limit.
        {"wanted past the path limit", {200, 200, 3}, 100000, 2, 1.0, false, false, false, 0.0,
         {8.0, 12000, kPastThePathLimit, 1600, 17600, 17600, 4.9497475e-7, 0.2, 0.001}},
    };
    for (const auto& c : cases)
    {
        RenderSettings s;
        s.roomSize = c.room;
        s.rays = c.rays;
        s.channels = c.channels;
        s.quality = c.quality;
        s.openCeiling = c.openCeiling;
        s.scaleRaysByRadius = c.scaleRays;
        s.scaleEnergyByRadius = c.scaleEnergy;
        s.captureMargin = c.margin;
        const RenderBudget b = RayTracer::budget(s);
        // The size factor is written with five decimals, hence the looser 5e-6 tolerance.
        EXPECT_NEAR(b.sizeFactor, c.expected.sizeFactor, 5e-6) << c.name;
        EXPECT_EQ(b.raysPerSource, c.expected.raysPerSource) << c.name;
        // For the sentinel row only the relation to upperPaths is checked, so the exact oversized
        // count is free to change.
        if (c.expected.wantedPaths == kPastThePathLimit)
            EXPECT_GT(b.wantedPaths, b.upperPaths) << c.name;
        else
            EXPECT_EQ(b.wantedPaths, c.expected.wantedPaths) << c.name;
        EXPECT_EQ(b.lowerPaths, c.expected.lowerPaths) << c.name;
        EXPECT_EQ(b.upperPaths, c.expected.upperPaths) << c.name;
        EXPECT_EQ(b.maxPaths, c.expected.maxPaths) << c.name;
        EXPECT_NEAR(b.gainFloor, c.expected.gainFloor, 1e-14) << c.name;
        EXPECT_NEAR(b.captureRadius, c.expected.captureRadius, 1e-12) << c.name;
        EXPECT_NEAR(b.energyFactor, c.expected.energyFactor, 1e-9) << c.name;
    }
}

TEST(RayTracer, DirectSoundFromTheCornerSource)
{
    // One source, one bounce: only the direct sound, which the final scaling raises by
    // its largest factor of 20.
    RenderSettings s;
    s.channels = 1;
    s.bounces = 1;
    const PathSet paths = render(s);
    ASSERT_EQ(paths.size(), 1u);
    const ReflectionPath& direct = paths.paths[0];
    // The default source and receiver lie 2.5, 2.5 and 1.5 m apart along the axes.
    EXPECT_NEAR(direct.distance, std::sqrt(2.5 * 2.5 + 2.5 * 2.5 + 1.5 * 1.5), 1e-12); // 3.8406 m
    // 3.8406 m at the 343 m/s used throughout these tests gives 0.011197 s.
    EXPECT_NEAR(direct.delay, 0.011197, 5e-7);
    // exp(-0.01 × 3.8406) ≈ 0.96232, times 100 / 2000 gives 0.04812, raised 20 times.
    EXPECT_NEAR(direct.gain, 20.0 * std::exp(-0.038406) * 100.0 / 2000.0, 1e-5); // 20 x 0.04812
    // A path that touches no wall keeps the full 20 Hz to 20 kHz band.
    EXPECT_EQ(direct.upperHz, 20000.0);
    EXPECT_EQ(direct.lowerHz, 20.0);
    EXPECT_EQ(direct.source, 0);
    EXPECT_EQ(direct.receiver, 0);
}

TEST(RayTracer, FirstReflectionsComeFromTheImageSources)
{
    // Two segments per ray and walls that do not scatter: besides the direct sound only
    // first-order specular reflections arrive, each as long as the line from the source's
    // mirror image to where it enters the receiver's sphere.
    RenderSettings s;
    s.channels = 1;
    s.bounces = 2;
    s.rays = 12000;
    s.receiverRadius = 0.4;
    s.sources[0] = {1.0, 1.5, 1.2};
    // Both receiver slots hold the same point, so whichever one the single channel listens at
    // gives the same geometry.
    s.receivers = {Vec3{3.5, 3.0, 1.6}, Vec3{3.5, 3.0, 1.6}};
    for (auto& m : s.surfaces)
        m.scatterLow = m.scatterHigh = 0.0;
    // The source mirrored in each wall of the 5 × 5 × 3 room: x = 0 gives -1.0, x = 5 gives 2 × 5
    // − 1 = 9.0, and likewise for y and z.
    const Vec3 images[] = {{-1.0, 1.5, 1.2}, {9.0, 1.5, 1.2}, {1.0, 8.5, 1.2},
                           {1.0, -1.5, 1.2}, {1.0, 1.5, 4.8}, {1.0, 1.5, -1.2}};
    const PathSet paths = render(s);
    const double directLength = (s.sources[0] - s.receivers[0]).length();
    // The first path is the direct sound, used below as the reference for the gains.
    ASSERT_NEAR(paths.paths[0].distance, directLength, 1e-12);
    const double directGain = paths.paths[0].gain;
    bool found[6] = {};
    for (std::size_t i = 1; i < paths.size(); ++i)
    {
        const ReflectionPath& p = paths.paths[i];
        bool matched = false;
        for (int wall = 0; wall < 6; ++wall)
        {
            // The window runs from d − r, the entry point when the ray passes through the sphere's
            // centre, to sqrt(d² − r²), the distance to the point where it grazes the sphere. A 1
            // mm slack is allowed at both ends.
            const double d = (images[wall] - s.receivers[0]).length();
            // Entering the sphere at a distance r from its centre line: sqrt(d² − r²) − sqrt(rt² − r²).
            const double longest = std::sqrt(d * d - s.receiverRadius * s.receiverRadius);
            if (p.distance > d - s.receiverRadius - 1e-3 && p.distance < longest + 1e-3)
                matched = found[wall] = true;
        }
        EXPECT_TRUE(matched) << p.distance;
        // One reflection keeps the square root of the energy reflection of 0.8.
        EXPECT_NEAR(p.gain / directGain, std::sqrt(0.8) / std::exp(-0.01 * directLength), 1e-9);
    }
    // At least five of the six walls must show a reflection.
    EXPECT_GE(std::count(std::begin(found), std::end(found), true), 5);
}

TEST(RayTracer, ScatteringGrowsWithTheOrderOfTheReflection)
{
    // One ray, walls that scatter 0.3 (0.2 below the crossover, 0.4 above) and do not
    // absorb: the scattering is the walls' up to the 60th segment, grows as i / 200 from
    // there and stops at 0.9 from the 180th. A wide receiver sphere catches the ray at all
    // those orders along 300 segments. The same ray traced here by those rules must give
    // the same arrivals: a change in the scattering at any order moves every later one.
    RenderSettings s;
    s.roomSize = {4.0, 4.0, 3.0};
    s.channels = 1;
    s.rays = 1; // one ray, straight along +y
    s.bounces = 300;
    s.receiverRadius = 0.8;
    s.sources[0] = {1.3, 0.7, 1.1};
    s.receivers = {Vec3{2.0, 2.2, 1.4}, Vec3{2.0, 2.2, 1.4}};
    for (auto& m : s.surfaces)
    {
        m.scatterLow = 0.2;
        m.scatterHigh = 0.4;
        m.reflectLow = m.reflectHigh = 1.0;
    }
    const double wallScattering = 0.5 * 0.2 + 0.5 * 0.4; // no crossover: the bands weigh alike

    // The same 31-bit congruential step the renderer's random sequence is tested to follow,
    // started from the same seed, so the two draw identical numbers.
    std::uint64_t seed = s.seed;
    const auto random = [&seed] {
        seed = (seed * 1103515245u + 12345u) % 2147483648u;
        return static_cast<double>(seed) / 2147483648.0;
    };
    const auto unit = [](Vec3 v) { return v.length() > 1e-9 ? (1.0 / v.length()) * v : v; };
    const auto axis = [](Vec3 v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; };
    // Inward normals in wall order: x near, x far, y far, y near, z far, z near. This is the order
    // wallNormal is checked against in SurfaceSetters.
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    constexpr int kFarWall[3] = {1, 2, 4};
    constexpr int kNearWall[3] = {0, 3, 5};
    const double rt = s.receiverRadius;
    const Vec3 receiver = s.receivers[0];

    std::vector<double> expected = {(s.sources[0] - receiver).length()}; // the direct sound
    Vec3 position = s.sources[0];
    Vec3 direction{0.0, 1.0, 0.0};
    double travelled = 0.0;
    for (int i = 0; i < s.bounces; ++i)
    {
        // Start far away, so any real wall hit is nearer.
        double t = 1e30;
        int wall = -1;
        for (int a = 0; a < 3; ++a)
        {
            const double d = axis(direction, a);
            // An axis the ray barely moves along can hold no wall ahead.
            if (std::abs(d) <= 1e-6)
                continue;
            // Distance along the ray to the far plane when moving up this axis, or to the zero
            // plane when moving down it.
            const double candidate =
                d > 0.0 ? (axis(s.roomSize, a) - axis(position, a)) / d : -axis(position, a) / d;
            const Vec3 hit = position + candidate * direction;
            bool inside = true;
            // The crossing point must lie within the wall's face, not just on its infinite plane.
            for (int other = 0; other < 3; ++other)
                if (other != a)
                    inside = inside && axis(hit, other) >= 0.0 && axis(hit, other) <= axis(s.roomSize, other);
            // Hits closer than 1e-6 are refused, so the wall just left is not found again.
            if (candidate > 1e-6 && candidate < t && inside)
            {
                t = candidate;
                wall = d > 0.0 ? kFarWall[a] : kNearWall[a];
            }
        }
        // The first segment leaves the source and is skipped; the direct sound was already
        // counted.
        if (i >= 1)
        {
            const Vec3 v = receiver - position;
            const double p = v.dot(direction);
            const double across2 = v.dot(v) - p * p;
            if (p >= 0.0 && across2 <= rt * rt)
            {
                // Distance along the ray to where it enters the sphere, held at 0 when the segment
                // starts inside it.
                const double q = std::max(0.0, p - std::sqrt(rt * rt - across2));
                // The arrival counts only when the ray reaches the sphere before the wall ends the
                // segment.
                if (q <= t)
                    expected.push_back(std::max(0.1, travelled + q));
            }
        }
        ASSERT_GE(wall, 0) << "a closed room always has a wall ahead";
        const Vec3 hit = position + t * direction;
        const Vec3 n = normals[wall];
        direction = direction - (2.0 * direction.dot(n)) * n;
        // Up to i = 60 the walls' 0.3 wins. At i = 100 the scattering is 0.5, and from i = 180 it
        // stays at 0.9.
        const double scattering = std::max(std::min(0.9, i / 200.0), wallScattering);
        // Three draws per bounce, in x, y, z order; any other order would drift from the tracer's
        // sequence.
        const double a = random(), b = random(), c = random();
        direction = unit(direction + scattering * unit({2.0 * a - 1.0, 2.0 * b - 1.0, 2.0 * c - 1.0}));
        // A scattered direction that points into the wall is mirrored back into the room.
        if (direction.dot(n) < 0.0)
            direction = direction - (2.0 * direction.dot(n)) * n;
        // The new start sits 0.1 mm inside the room, off the wall just hit.
        position = hit + 1e-4 * n;
        travelled += t;
    }
    ASSERT_GT(expected.size(), 20u) << "the scene must catch the ray at many orders";

    const PathSet paths = render(s);
    // Same count and order: every arrival must match, not just the set of distances.
    ASSERT_EQ(paths.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(paths.paths[k].distance, expected[k], 1e-9) << "arrival " << k;
}

TEST(RayTracer, RenderingKeepsItsInvariants)
{
    struct Case
    {
        const char* name;
        RenderSettings settings;
        bool bandLimited; // some walls limit the band
    };
    RenderSettings defaults;
    // Two sources, two receivers in mode 1, a floor capped at 6 kHz, wall 0 cut below 120 Hz and
    // wall 2 with split bands.
    RenderSettings pair = defaults;
    pair.roomSize = {7.0, 4.5, 2.8};
    pair.sources = {Vec3{1.0, 0.5, 1.2}, Vec3{6.0, 0.5, 1.2}};
    pair.receivers = {Vec3{3.4, 3.0, 1.2}, Vec3{3.6, 3.0, 1.2}};
    pair.receiverMode = 1;
    pair.receiverRadius = 0.3;
    pair.rays = 4000;
    pair.bounces = 400;
    pair.surfaces[5].upperHz = 6000.0; // a soft floor
    pair.surfaces[0].lowerHz = 120.0;
    pair.surfaces[2].split = true;
    pair.surfaces[2].reflectLow = 0.9;
    pair.surfaces[2].reflectHigh = 0.3;
    RenderSettings open = pair;
    // An open ceiling, plus another sample rate so the filter coefficients are checked away from
    // the default.
    open.openCeiling = true;
    open.sampleRate = 48000.0;
    for (const auto& c :
         {Case{"defaults", defaults, false}, Case{"pair", pair, true}, Case{"open ceiling", open, true}})
    {
        const RenderSettings& s = c.settings;
        const RenderBudget budget = RayTracer::budget(s);
        const PathSet paths = render(s);
        ASSERT_GT(paths.size(), 20u) << c.name;
        EXPECT_LE(static_cast<int>(paths.size()), budget.maxPaths) << c.name;
        double energy = 0.0;
        int upperLimited = 0;
        int lowerLimited = 0;
        for (std::size_t i = 0; i < paths.size(); ++i)
        {
            const ReflectionPath& p = paths.paths[i];
            ASSERT_TRUE(p.source == 0 || p.source == 1) << c.name;
            // In mode 1 either receiver may appear; in mode 0 only receiver 0 does.
            ASSERT_TRUE(p.receiver == 0 || p.receiver == s.receiverMode) << c.name; // one receiver in mode 0
            const double straight = (s.sources[static_cast<std::size_t>(p.source)]
                                     - s.receivers[static_cast<std::size_t>(p.receiver)]).length();
            // No arrival comes in shorter than the straight line less the capture radius, and none
            // below 0.1 m.
            EXPECT_GE(p.distance, std::max(0.1, straight - budget.captureRadius) - 1e-9) << c.name << " " << i;
            EXPECT_NEAR(p.delay, p.distance / 343.0, 1e-15) << c.name;
            ASSERT_TRUE(std::isfinite(p.gain) && p.gain > 0.0) << c.name;
            energy += p.gain * p.gain;
            ASSERT_TRUE(p.upperHz == 20000.0 || p.upperHz == 6000.0) << c.name; // the floor's limit
            ASSERT_TRUE(p.lowerHz == 20.0 || p.lowerHz == 120.0) << c.name;    // wall 0's limit
            upperLimited += p.upperHz < 20000.0;
            lowerLimited += p.lowerHz > 20.0;
            // Each one-pole coefficient is exp(-2π f / fs) for the path's band limit and the set's
            // sample rate.
            EXPECT_NEAR(paths.lowPass[i].a1, std::exp(-2.0 * std::numbers::pi * p.upperHz / s.sampleRate), 1e-7);
            EXPECT_NEAR(paths.highPass[i].a1, std::exp(-2.0 * std::numbers::pi * p.lowerHz / s.sampleRate), 1e-7);
        }
        // The summed squared gains of the whole set come to 1.35², whatever the room.
        EXPECT_NEAR(energy, 1.35 * 1.35, 1e-9) << c.name; // the set's energy is brought to 1.35 squared
        // Band limits show up in paths exactly when some wall sets them.
        EXPECT_EQ(upperLimited > 0, c.bandLimited) << c.name;
        EXPECT_EQ(lowerLimited > 0, c.bandLimited) << c.name;
    }
}

TEST(RayTracer, SameSeedSamePaths)
{
    RenderSettings s;
    s.rays = 1500;
    const PathSet a = render(s);
    // The same settings rendered twice must give bit-identical distances and gains.
    const PathSet b = render(s);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(a.paths[i].distance, b.paths[i].distance);
        EXPECT_EQ(a.paths[i].gain, b.paths[i].gain);
    }
    // Another seed must change the count or at least one distance.
    s.seed = 777;
    const PathSet c = render(s);
    bool differs = c.size() != a.size();
    for (std::size_t i = 0; !differs && i < a.size(); ++i)
        differs = a.paths[i].distance != c.paths[i].distance;
    EXPECT_TRUE(differs);
}

TEST(RayTracer, OvertakenRenderingGivesUp)
{
    RenderSettings s;
    // A latest value of 2 against the tracer's 1 marks this render as overtaken before it starts.
    std::atomic<std::uint64_t> latest{2};
    RayTracer tracer(s, latest, 1);
    PathSet paths;
    EXPECT_FALSE(tracer.render(paths));
    EXPECT_EQ(paths.size(), 0u);
}

TEST(BackgroundRenderer, RandomIsTheThirtyOneBitCongruentialSequence)
{
    BackgroundRenderer renderer;
    // The test assumes a new renderer starts its sequence from 12345.
    std::uint64_t state = 12345;
    for (int i = 0; i < 1000; ++i)
    {
        state = (state * 1103515245u + 12345u) % 2147483648u;
        // Exact equality: each value is the state divided by 2^31.
        ASSERT_EQ(renderer.random(), static_cast<double>(state) / 2147483648.0) << i;
    }
    // getSeed reports the state after the last draw.
    EXPECT_EQ(renderer.getSeed(), state);
}

TEST(BackgroundRenderer, SettersClampAndPlace)
{
    BackgroundRenderer r;
    expectPoint(r.getRoomSize(), {5.0, 5.0, 3.0}, "room");
    // The expected value is about 0.04243 for the default 5 × 5 × 3 room.
    EXPECT_NEAR(r.computeAutoMargin(), 0.02 * 3.0 * std::sqrt(0.5), 1e-12);

    struct Quality
    {
        double quality;
        int rays, bounces;
    };
    // Rays run linearly from 80 to 8000, so 0.25 gives 80 + 0.25 × 7920 = 2060. Bounces reach
    // their 10000 cap by 0.5, and a negative quality acts as 0.
    for (const Quality& q : {Quality{1.0, 8000, 10000}, Quality{0.0, 80, 120}, Quality{0.5, 4040, 10000},
                             Quality{-3.0, 80, 120}, Quality{0.25, 2060, 5090}})
    {
        r.setQuality(q.quality);
        EXPECT_EQ(r.getRays(), q.rays) << q.quality;
        EXPECT_EQ(r.getBounces(), q.bounces) << q.quality;
    }
    // Rays are held to 1..12000 and bounces to at least 1.
    r.setRays(0);
    EXPECT_EQ(r.getRays(), 1);
    r.setRays(50000);
    EXPECT_EQ(r.getRays(), 12000);
    r.setBounces(-3);
    EXPECT_EQ(r.getBounces(), 1);

    r.setReceiverMode(2);
    // Mode 2 places the pair 0.18 m apart around the room's centre, at 2.41 and 2.59 across x.
    expectPoint(r.getReceiverPosition(0), {2.41, 2.5, 1.5}, "pair left");
    expectPoint(r.getReceiverPosition(1), {2.59, 2.5, 1.5}, "pair right");
    // A 90° angle turns the pair into the y direction.
    r.setPairAngle(90.0);
    expectPoint(r.getReceiverPosition(1), {2.5, 2.59, 1.5}, "pair turned");
    r.setPairSpacing(0.0);
    // A zero spacing is raised to 0.01 m.
    EXPECT_EQ(r.getPairSpacing(), 0.01);
    r.setReceiverMode(0);
    r.setReceiverPosition(0, 1.0, 2.0, 1.0);
    // In mode 0, receiver 1 follows receiver 0.
    expectPoint(r.getReceiverPosition(1), {1.0, 2.0, 1.0}, "one listening point");
    r.setReceiverMode(1);
    r.setReceiverPosition(0, 4.0, 4.0, 1.0);
    // In mode 1 the receivers are independent, so receiver 1 keeps its last place.
    expectPoint(r.getReceiverPosition(1), {1.0, 2.0, 1.0}, "independent points");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each coordinate is clamped to the room, and NaN becomes 0.
    r.setSourcePosition(1, 9.0, -2.0, nan);
    expectPoint(r.getSourcePosition(1), {5.0, 0.0, 0.0}, "source clamped to the room");
    r.setSourcePosition(2, 1.0, 1.0, 1.0);
    // Index 2 is outside the two sources: setting it changes nothing, and reading it gives the
    // zero point.
    expectPoint(r.getSourcePosition(2), {}, "no third source");
    r.setSourcePositionNormalised(0, 0.5, 2.0, 0.25);
    // Normalised coordinates are clamped to 0..1, so 2.0 becomes the full 5 m.
    expectPoint(r.getSourcePosition(0), {2.5, 5.0, 0.75}, "normalised");
    expectPoint(r.getSourcePositionNormalised(0), {0.5, 1.0, 0.25}, "back to normalised");
    // Each room side is at least 0.1 m, and existing sources and receivers are pulled inside the
    // new room.
    r.setRoomSize(2.0, 0.0, 10.0);
    expectPoint(r.getRoomSize(), {2.0, 0.1, 10.0}, "smallest room");
    expectPoint(r.getSourcePosition(0), {2.0, 0.1, 0.75}, "sources follow a smaller room");
    expectPoint(r.getReceiverPosition(0), {2.0, 0.1, 1.0}, "receivers follow a smaller room");

    // Margin and wet gain are not allowed below 0. Dry and wet levels are held to 0..1, and
    // channels to 1..2.
    r.setCaptureMargin(-1.0);
    EXPECT_EQ(r.getCaptureMargin(), 0.0);
    r.setWetGain(-2.0);
    EXPECT_EQ(r.getWetGain(), 0.0);
    r.setMix(1.5, -0.5);
    EXPECT_EQ(r.getDryLevel(), 1.0);
    EXPECT_EQ(r.getWetLevel(), 0.0);
    r.setChannels(0);
    EXPECT_EQ(r.getChannels(), 1);
    r.setChannels(7);
    EXPECT_EQ(r.getChannels(), 2);
}

// A rate the playback cannot hold reached an undefined conversion to int, or threw
// std::bad_alloc after the stored rates had changed. It is refused first: nothing
// escapes, the dry signal plays on, and a working rate is still taken afterwards.
TEST(BackgroundRenderer, RatesItCannotHoldAreRefused)
{
    BackgroundRenderer r;
    for (const double rate : {std::numeric_limits<double>::infinity(), 0x1p31, 3e9, 1e300, 768001.0})
        EXPECT_NO_THROW(r.setSampleRate(rate)) << rate;
    r.setSampleRate(96000.0);
    std::vector<double> left(512, 0.25), right(512, -0.5);
    double* channels[2] = {left.data(), right.data()};
    // The same buffers serve as input and output; the test expects them back unchanged.
    r.process(channels, channels, 512);
    EXPECT_EQ(left, std::vector<double>(512, 0.25));
    EXPECT_EQ(right, std::vector<double>(512, -0.5));
}

TEST(BackgroundRenderer, SurfaceSetters)
{
    BackgroundRenderer r;
    // An index past the six walls reads as a default material.
    EXPECT_EQ(r.getSurface(6), SurfaceMaterial{});
    // The expectations hold reflection at 0.95 and scattering at 0.05 for these extreme inputs.
    // The band limits pass as given, even a negative lower one.
    r.setSurface(1, 2.0, 0.0, 9000.0, -5.0);
    const SurfaceMaterial simple = r.getSurface(1);
    EXPECT_NEAR(simple.reflectLow, 0.95, 1e-12);
    EXPECT_NEAR(simple.reflectHigh, 0.95, 1e-12);
    EXPECT_NEAR(simple.scatterAverage, 0.05, 1e-12);
    EXPECT_EQ(simple.upperHz, 9000.0);
    EXPECT_EQ(simple.lowerHz, -5.0);

    // Unequal bands set split and keep the given crossover. The band limits stay at their 20 Hz
    // and 20 kHz defaults, and reflectAverage is the mean of 0.9 and 0.1.
    r.setSurfaceBands(3, 1.0, 0.0, 0.0, 1.0, 1000.0, 1000.0);
    const SurfaceMaterial split = r.getSurface(3);
    EXPECT_TRUE(split.split);
    EXPECT_EQ(split.crossoverHz, 1000.0);
    EXPECT_EQ(split.upperHz, 20000.0);
    EXPECT_EQ(split.lowerHz, 20.0);
    EXPECT_NEAR(split.reflectLow, 0.9, 1e-12);
    EXPECT_NEAR(split.reflectHigh, 0.1, 1e-12);
    EXPECT_NEAR(split.scatterHigh, 0.9, 1e-12);
    EXPECT_NEAR(split.reflectAverage, 0.5, 1e-12);

    // Equal bands clear split and give a crossover of 700 Hz, while the band limits take the given
    // values.
    r.setSurfaceBands(3, 0.5, 0.5, 0.5, 0.5, 8000.0, 100.0);
    const SurfaceMaterial limits = r.getSurface(3);
    EXPECT_FALSE(limits.split);
    EXPECT_EQ(limits.crossoverHz, 700.0);
    EXPECT_EQ(limits.upperHz, 8000.0);
    EXPECT_EQ(limits.lowerHz, 100.0);

    // The seventh entry checks that an index past the walls gives the zero vector.
    const Vec3 normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 0, 0}};
    for (int wall = 0; wall < 7; ++wall)
        EXPECT_EQ(BackgroundRenderer::wallNormal(wall), normals[wall]) << wall;
}

TEST(BackgroundRenderer, NegativeBandLimitKeepsPlaybackStable)
{
    // Walls whose upper limit is negative: the low-pass of their reflections is held at
    // 0 Hz, where its pole stays on the unit circle instead of outside it.
    RenderSettings s;
    // Every wall gets a negative upper limit, so every reflected path is affected.
    for (auto& m : s.surfaces)
        m.upperHz = -50.0;
    const PathSet paths = render(s);
    ASSERT_GT(paths.size(), 2u);
    for (std::size_t i = 0; i < paths.size(); ++i)
    {
        EXPECT_LE(paths.lowPass[i].a1, 1.0);
        // Reflected paths show a 0 Hz low-pass; only the direct path, which touches no wall, keeps
        // 20 kHz.
        EXPECT_EQ(paths.lowPassHz[i], paths.paths[i].upperHz < 0.0 ? 0.0 : 20000.0); // 20 kHz: a direct path
    }
}
