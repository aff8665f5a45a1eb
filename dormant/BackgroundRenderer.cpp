/*
 * Keeps the settings of a rectangular room with two sources and one or two receivers, hands a
 * snapshot to a worker thread that traces it with RayTracer, and plays the newest installed result
 * through ReflectionPlayback. Setters clamp their input and write under the settings lock.
 * requestRender copies the settings, numbers the request from an atomic counter and wakes the
 * worker under the separate worker lock. The worker drops any result whose number is no longer the
 * latest, and otherwise installs it under the settings lock, the same lock process holds for each
 * audio block.
 */
#include "dormant/BackgroundRenderer.h"

#include "dormant/RayTracer.h"
#include "dormant/SeededRandom.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace
{
using Lock = std::lock_guard<std::mutex>;

// Lower bound per axis in setRoomSize, so a room never collapses to zero and the normalised
// conversions have a non-zero size to divide by.
constexpr double kMinRoomSize = 0.1; // metres
constexpr double kMinPairSpacing = 0.01;
// setRays, setBounces and setQuality all clamp to these two caps; setQuality's bounce formula
// reaches the bounce cap from a quality of about 0.497 upward.
constexpr int kMaxRays = 12000;
constexpr int kMaxBounces = 10000;
constexpr double kLowestHz = 20.0;
constexpr double kHighestHz = 20000.0;

// Mapping of the simple wall setter: reflection 0.1..0.95, scattering 0.05..0.95.
constexpr double kReflectFloor = 0.1;
constexpr double kReflectSpan = 0.85;
constexpr double kScatterFloor = 0.05;
// The span 0.95 - 0.05 as a double, so that scatter 1 maps to the top of the stated range.
constexpr double kScatterSpan = 0.8999999999999999;
// Mapping of the band setter: reflection 0.1..0.9, scattering 0.05..0.9.
constexpr double kBandReflectSpan = 0.8;
constexpr double kBandScatterSpan = 0.85;
// Band frequencies closer than this are taken as one crossover, not as separate upper and lower
// edges.
constexpr double kSplitTolerance = 1.0; // Hz: two equal frequencies ask for a band split

// std::clamp returns a NaN input unchanged, because neither comparison holds; callers that need a
// number handle NaN after this.
double unit(double v) noexcept
{
    return std::clamp(v, 0.0, 1.0);
}

// Rounded half away from zero and held within lo..hi; not a number gives lo.
int nearestWithin(double x, int lo, int hi) noexcept
{
    // For example, 4040.4 gives 4040 and 20120 with hi 10000 gives 10000; a NaN fails r >= lo and
    // gives lo.
    const double r = std::round(x);
    if (!(r >= lo))
        return lo;
    return r > hi ? hi : static_cast<int>(r);
}

// Maps NaN to 0 and clamps to the wall at size, so every stored position lies inside the room.
double within(double v, double size) noexcept
{
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, size);
}

bool validIndex(int index) noexcept
{
    // Sources and receivers are two-element arrays; every indexed setter ignores, and every getter
    // answers a default Vec3 for, any other index.
    return index == 0 || index == 1;
}
} // namespace

BackgroundRenderer::BackgroundRenderer()
{
    // Started in the body, after every member the worker reads has been constructed.
    mWorker = std::thread([this] { workerLoop(); });
}

BackgroundRenderer::~BackgroundRenderer()
{
    {
        // The stop flag is set under the worker lock so the waiting predicate sees it; the counter
        // is then bumped so a running trace stops early, and join waits for the loop to return.
        Lock lock(mWorkerLock);
        mStopRequested = true;
    }
    // A rendering in progress sees a newer request and gives up.
    mRequestCounter.fetch_add(1);
    mWake.notify_one();
    mWorker.join();
}

Vec3 BackgroundRenderer::clampedToRoom(double x, double y, double z) const noexcept
{
    const Vec3& size = mSettings.roomSize;
    return {within(x, size.x), within(y, size.y), within(z, size.z)};
}

Vec3 BackgroundRenderer::fromNormalised(double u, double v, double w) const noexcept
{
    const Vec3& size = mSettings.roomSize;
    return clampedToRoom(unit(u) * size.x, unit(v) * size.y, unit(w) * size.z);
}

Vec3 BackgroundRenderer::toNormalised(Vec3 p) const noexcept
{
    const auto share = [](double c, double size) { return size > 0.0 ? unit(c / size) : 0.0; };
    const Vec3& size = mSettings.roomSize;
    return {share(p.x, size.x), share(p.y, size.y), share(p.z, size.z)};
}

// With spacing 0.18, angle 0 and centre (2.5, 2.5, 1.5) the receivers land at x 2.41 and 2.59.
// Each end is clamped on its own, so near a wall the pair can end up closer than the spacing.
void BackgroundRenderer::placePair() noexcept
{
    const double half = mPairSpacing / 2.0;
    const double theta = mPairAngleDeg * std::numbers::pi / 180.0;
    const Vec3 offset{half * std::cos(theta), half * std::sin(theta), 0.0};
    const Vec3 first = mPairCentre - offset;
    const Vec3 second = mPairCentre + offset;
    mSettings.receivers[0] = clampedToRoom(first.x, first.y, first.z);
    mSettings.receivers[1] = clampedToRoom(second.x, second.y, second.z);
}

void BackgroundRenderer::setRoomSize(double x, double y, double z)
{
    Lock lock(mSettingsLock);
    Vec3& size = mSettings.roomSize;
    // Positions are cut to the new size rather than scaled; they are already non-negative, so only
    // the upper bound is applied.
    size = {std::max(kMinRoomSize, x), std::max(kMinRoomSize, y), std::max(kMinRoomSize, z)};
    const auto cut = [&size](Vec3& p) {
        p = {std::min(p.x, size.x), std::min(p.y, size.y), std::min(p.z, size.z)};
    };
    for (auto& p : mSettings.sources)
        cut(p);
    for (auto& p : mSettings.receivers)
        cut(p);
    cut(mPairCentre);
}

Vec3 BackgroundRenderer::getRoomSize() const
{
    Lock lock(mSettingsLock);
    return mSettings.roomSize;
}

void BackgroundRenderer::setSourcePosition(int index, double x, double y, double z)
{
    Lock lock(mSettingsLock);
    if (validIndex(index))
        mSettings.sources[static_cast<std::size_t>(index)] = clampedToRoom(x, y, z);
}

Vec3 BackgroundRenderer::getSourcePosition(int index) const
{
    Lock lock(mSettingsLock);
    return validIndex(index) ? mSettings.sources[static_cast<std::size_t>(index)] : Vec3{};
}

void BackgroundRenderer::setSourcePositionNormalised(int index, double u, double v, double w)
{
    Lock lock(mSettingsLock);
    if (validIndex(index))
        mSettings.sources[static_cast<std::size_t>(index)] = fromNormalised(u, v, w);
}

Vec3 BackgroundRenderer::getSourcePositionNormalised(int index) const
{
    Lock lock(mSettingsLock);
    return validIndex(index) ? toNormalised(mSettings.sources[static_cast<std::size_t>(index)]) : Vec3{};
}

void BackgroundRenderer::setReceiverPosition(int index, double x, double y, double z)
{
    Lock lock(mSettingsLock);
    if (!validIndex(index))
        return;
    mSettings.receivers[static_cast<std::size_t>(index)] = clampedToRoom(x, y, z);
    // In mode 0 the second receiver mirrors the first, so both outputs hear the same point.
    if (index == 0 && mSettings.receiverMode == 0)
        mSettings.receivers[1] = mSettings.receivers[0];
}

Vec3 BackgroundRenderer::getReceiverPosition(int index) const
{
    Lock lock(mSettingsLock);
    return validIndex(index) ? mSettings.receivers[static_cast<std::size_t>(index)] : Vec3{};
}

void BackgroundRenderer::setReceiverPositionNormalised(int index, double u, double v, double w)
{
    Lock lock(mSettingsLock);
    if (!validIndex(index))
        return;
    mSettings.receivers[static_cast<std::size_t>(index)] = fromNormalised(u, v, w);
    if (index == 0 && mSettings.receiverMode == 0)
        mSettings.receivers[1] = mSettings.receivers[0];
}

Vec3 BackgroundRenderer::getReceiverPositionNormalised(int index) const
{
    Lock lock(mSettingsLock);
    return validIndex(index) ? toNormalised(mSettings.receivers[static_cast<std::size_t>(index)]) : Vec3{};
}

void BackgroundRenderer::setListenerPosition(double x, double y, double z)
{
    Lock lock(mSettingsLock);
    mSettings.receivers[0] = clampedToRoom(x, y, z);
    // In every mode except 1, this also sets receiver 1 to the listener position.
    if (mSettings.receiverMode != 1)
        mSettings.receivers[1] = mSettings.receivers[0];
}

Vec3 BackgroundRenderer::getListenerPosition() const
{
    Lock lock(mSettingsLock);
    return mSettings.receivers[0];
}

void BackgroundRenderer::setReceiverMode(int mode)
{
    Lock lock(mSettingsLock);
    // The mode is stored as given; values other than 0 and 2 leave both receivers where they are.
    mSettings.receiverMode = mode;
    if (mode == 0)
        mSettings.receivers[1] = mSettings.receivers[0];
    else if (mode == 2)
        placePair();
}

int BackgroundRenderer::getReceiverMode() const
{
    Lock lock(mSettingsLock);
    return mSettings.receiverMode;
}

void BackgroundRenderer::setChannels(int n)
{
    Lock lock(mSettingsLock);
    // Any count below 2, including zero or a negative one, gives 1; anything larger gives 2.
    mSettings.channels = n < 2 ? 1 : 2;
}

int BackgroundRenderer::getChannels() const
{
    Lock lock(mSettingsLock);
    return mSettings.channels;
}

void BackgroundRenderer::setPairCentre(double x, double y, double z)
{
    Lock lock(mSettingsLock);
    mPairCentre = clampedToRoom(x, y, z);
    if (mSettings.receiverMode == 2)
        placePair();
}

Vec3 BackgroundRenderer::getPairCentre() const
{
    Lock lock(mSettingsLock);
    return mPairCentre;
}

void BackgroundRenderer::setPairAngle(double degrees)
{
    Lock lock(mSettingsLock);
    mPairAngleDeg = degrees;
    if (mSettings.receiverMode == 2)
        placePair();
}

double BackgroundRenderer::getPairAngle() const
{
    Lock lock(mSettingsLock);
    return mPairAngleDeg;
}

void BackgroundRenderer::setPairSpacing(double metres)
{
    Lock lock(mSettingsLock);
    // A floor of 1 cm keeps the two receivers of a pair from sharing a point.
    mPairSpacing = std::max(metres, kMinPairSpacing);
    if (mSettings.receiverMode == 2)
        placePair();
}

double BackgroundRenderer::getPairSpacing() const
{
    Lock lock(mSettingsLock);
    return mPairSpacing;
}

void BackgroundRenderer::setReceiverRadius(double metres)
{
    Lock lock(mSettingsLock);
    mSettings.receiverRadius = metres;
}

double BackgroundRenderer::getReceiverRadius() const
{
    Lock lock(mSettingsLock);
    return mSettings.receiverRadius;
}

void BackgroundRenderer::setCaptureMargin(double metres)
{
    Lock lock(mSettingsLock);
    // Negative and NaN values both fail the test and store 0.
    mSettings.captureMargin = metres > 0.0 ? metres : 0.0;
}

double BackgroundRenderer::getCaptureMargin() const
{
    Lock lock(mSettingsLock);
    return mSettings.captureMargin;
}

void BackgroundRenderer::setScaleEnergyByRadius(bool on)
{
    Lock lock(mSettingsLock);
    mSettings.scaleEnergyByRadius = on;
}

bool BackgroundRenderer::getScaleEnergyByRadius() const
{
    Lock lock(mSettingsLock);
    return mSettings.scaleEnergyByRadius;
}

void BackgroundRenderer::setScaleRaysByRadius(bool on)
{
    Lock lock(mSettingsLock);
    mSettings.scaleRaysByRadius = on;
}

bool BackgroundRenderer::getScaleRaysByRadius() const
{
    Lock lock(mSettingsLock);
    return mSettings.scaleRaysByRadius;
}

double BackgroundRenderer::computeAutoMargin() const
{
    Vec3 size;
    int rays = 0;
    bool openCeiling = false;
    {
        Lock lock(mSettingsLock);
        size = mSettings.roomSize;
        rays = mSettings.rays;
        openCeiling = mSettings.openCeiling;
    }
    // For a 5 x 5 x 3 m room with 8000 rays: smallest 3 and cap 1.05; sparse = max(0.354, 0.5) =
    // 0.5; the diagonal 7.07 / 12 is raised to 1, so extent 1; margin = 0.02 * 3 * 0.5 * 1 = 0.03,
    // which is below the cap.
    const double smallest = std::min({size.x, size.y, size.z});
    const double cap = std::max(0.35 * smallest, 0.1);
    const double sparse = std::max(std::sqrt(1000.0 / std::max(rays, 1)), 0.5);
    double extent = std::min(3.0, std::sqrt(std::max(std::sqrt(size.x * size.x + size.y * size.y) / 12.0, 1.0)));
    if (openCeiling)
        extent *= 1.25;
    const double margin = std::max(0.02 * smallest * std::min(sparse, 2.0) * extent, 0.001);
    return std::min(cap, margin);
}

void BackgroundRenderer::applyAutoMargin()
{
    // Computed before taking the lock, because computeAutoMargin takes the same non-recursive
    // mutex itself; settings changed in between are not reflected in the stored margin.
    const double margin = computeAutoMargin();
    Lock lock(mSettingsLock);
    mSettings.captureMargin = margin;
}

void BackgroundRenderer::setSurface(int index, double reflect, double scatter, double upperHz, double lowerHz)
{
    Lock lock(mSettingsLock);
    if (index < 0 || index > 5)
        return;
    SurfaceMaterial& m = mSettings.surfaces[static_cast<std::size_t>(index)];
    // Reflect 0.5 gives 0.1 + 0.5 * 0.85 = 0.525; all three bands get the same value, so the wall
    // is uniform across frequency.
    const double r = kReflectFloor + unit(reflect) * kReflectSpan;
    const double s = kScatterFloor + unit(scatter) * kScatterSpan;
    m.reflectAverage = m.reflectLow = m.reflectHigh = r;
    m.scatterAverage = m.scatterLow = m.scatterHigh = s;
    m.upperHz = upperHz;
    m.lowerHz = lowerHz;
}

void BackgroundRenderer::setSurfaceBands(int index, double reflectLow, double reflectHigh, double scatterLow,
                                         double scatterHigh, double f1, double f2)
{
    Lock lock(mSettingsLock);
    if (index < 0 || index > 5)
        return;
    SurfaceMaterial& m = mSettings.surfaces[static_cast<std::size_t>(index)];
    m.reflectLow = kReflectFloor + unit(reflectLow) * kBandReflectSpan;
    m.reflectHigh = kReflectFloor + unit(reflectHigh) * kBandReflectSpan;
    m.scatterLow = kScatterFloor + unit(scatterLow) * kBandScatterSpan;
    m.scatterHigh = kScatterFloor + unit(scatterHigh) * kBandScatterSpan;
    m.reflectAverage = (m.reflectLow + m.reflectHigh) / 2.0;
    m.scatterAverage = (m.scatterLow + m.scatterHigh) / 2.0;
    // For example, f1 500 and f2 500.4 are split at a crossover of 500.2 Hz with the edges opened
    // to 20 Hz and 20 kHz; f1 8000 and f2 20 become the upper and lower edges instead.
    if (std::abs(f1 - f2) < kSplitTolerance)
    {
        m.split = true;
        m.crossoverHz = std::clamp((f1 + f2) / 2.0, kLowestHz, kHighestHz);
        m.upperHz = kHighestHz;
        m.lowerHz = kLowestHz;
    }
    else
    {
        m.split = false;
        // Reset to the default value so that a later switch back to split does not inherit an
        // older crossover.
        m.crossoverHz = SurfaceMaterial{}.crossoverHz;
        m.upperHz = f1;
        m.lowerHz = f2;
    }
}

SurfaceMaterial BackgroundRenderer::getSurface(int index) const
{
    Lock lock(mSettingsLock);
    return index >= 0 && index <= 5 ? mSettings.surfaces[static_cast<std::size_t>(index)] : SurfaceMaterial{};
}

Vec3 BackgroundRenderer::wallNormal(int index) noexcept
{
    return RayTracer::wallNormal(index);
}

void BackgroundRenderer::setRays(int rays)
{
    Lock lock(mSettingsLock);
    mSettings.rays = std::clamp(rays, 1, kMaxRays);
}

int BackgroundRenderer::getRays() const
{
    Lock lock(mSettingsLock);
    return mSettings.rays;
}

void BackgroundRenderer::setBounces(int bounces)
{
    Lock lock(mSettingsLock);
    mSettings.bounces = std::clamp(bounces, 1, kMaxBounces);
}

int BackgroundRenderer::getBounces() const
{
    Lock lock(mSettingsLock);
    return mSettings.bounces;
}

void BackgroundRenderer::setQuality(double quality)
{
    Lock lock(mSettingsLock);
    const double q = unit(quality);
    mSettings.quality = q;
    // Quality 0 gives 80 rays and 120 bounces; 0.5 gives 4040 rays, and 10060 bounces clamped to
    // 10000. A NaN quality reaches nearestWithin and yields 1 for both.
    mSettings.rays = nearestWithin(80.0 + 7920.0 * q, 1, kMaxRays);
    mSettings.bounces = nearestWithin(120.0 + 19880.0 * q, 1, kMaxBounces);
}

double BackgroundRenderer::getQuality() const
{
    Lock lock(mSettingsLock);
    return mSettings.quality;
}

void BackgroundRenderer::setOpenCeiling(bool open)
{
    Lock lock(mSettingsLock);
    mSettings.openCeiling = open;
}

bool BackgroundRenderer::getOpenCeiling() const
{
    Lock lock(mSettingsLock);
    return mSettings.openCeiling;
}

void BackgroundRenderer::setWetGain(double gain)
{
    Lock lock(mSettingsLock);
    // Negative or NaN gains store 0, silencing the wet path.
    mWetGain = gain > 0.0 ? gain : 0.0;
}

double BackgroundRenderer::getWetGain() const
{
    Lock lock(mSettingsLock);
    return mWetGain;
}

void BackgroundRenderer::setMix(double dry, double wet)
{
    Lock lock(mSettingsLock);
    mDryLevel = unit(dry);
    mWetLevel = unit(wet);
}

double BackgroundRenderer::getDryLevel() const
{
    Lock lock(mSettingsLock);
    return mDryLevel;
}

double BackgroundRenderer::getWetLevel() const
{
    Lock lock(mSettingsLock);
    return mWetLevel;
}

double BackgroundRenderer::random()
{
    Lock lock(mSettingsLock);
    // The generator is rebuilt from the stored seed on each call and its state is written back, so
    // successive calls continue one sequence; installing a rendering also overwrites this seed.
    SeededRandom generator(mSettings.seed);
    const double value = generator.next();
    mSettings.seed = generator.state();
    return value;
}

std::uint32_t BackgroundRenderer::getSeed() const
{
    Lock lock(mSettingsLock);
    return mSettings.seed;
}

std::vector<ReflectionPath> BackgroundRenderer::getPaths() const
{
    Lock lock(mSettingsLock);
    // Copied under the settings lock, so the list cannot change during the copy.
    return mPlayback.current().paths;
}

std::uint64_t BackgroundRenderer::getInstalledRenderings() const
{
    Lock lock(mSettingsLock);
    return mInstalledRenderings;
}

void BackgroundRenderer::requestRender()
{
    RenderSettings snapshot;
    {
        Lock lock(mSettingsLock);
        snapshot = mSettings;
    }
    // The id is taken before the hand-over, so a request that arrives later always gets a larger
    // id and makes this one stale.
    const std::uint64_t id = mRequestCounter.fetch_add(1) + 1;
    {
        Lock lock(mWorkerLock);
        mPendingSettings = snapshot;
        mPendingRequestId = id;
        mRequestPending = true;
    }
    mWake.notify_one();
}

void BackgroundRenderer::workerLoop()
{
    for (;;)
    {
        RenderSettings settings;
        std::uint64_t id = 0;
        {
            std::unique_lock lock(mWorkerLock);
            // Stop is checked before the pending flag, so a request still waiting at destruction
            // is never traced.
            mWake.wait(lock, [this] { return mStopRequested || mRequestPending; });
            if (mStopRequested)
                return;
            settings = mPendingSettings;
            id = mPendingRequestId;
            mRequestPending = false;
        }

        PathSet paths;
        RayTracer tracer(settings, mRequestCounter, id);
        // A failed trace, or one overtaken by a newer request during tracing, is thrown away; only
        // the latest request's paths are installed.
        if (!tracer.render(paths) || id != mRequestCounter.load())
            continue;
        {
            Lock lock(mSettingsLock);
            // Done under the settings lock, which process also holds, so a block never plays a
            // half-installed set; the tracer's final seed becomes the seed of the next snapshot.
            mPlayback.install(paths, settings.sampleRate);
            mSettings.seed = tracer.seed();
            ++mInstalledRenderings;
        }
        // paths now holds the discarded set, freed here outside the lock.
    }
}

void BackgroundRenderer::setSampleRate(double sampleRate)
{
    Lock lock(mSettingsLock);
    // The rate is stored only once the playback has taken it.
    if (sampleRate == mSettings.sampleRate || !mPlayback.setSampleRate(sampleRate))
        return;
    mSettings.sampleRate = sampleRate;
}

void BackgroundRenderer::process(double* const* inputs, double* const* outputs, int count)
{
    if (count <= 0)
        return;
    // The lock is held for the whole block, so an install or a getter waits until the block is
    // done; a count of zero or less returns without taking it.
    Lock lock(mSettingsLock);
    mPlayback.process(inputs, outputs, count, {mDryLevel, mWetLevel, mWetGain, mSettings.receiverMode});
}
