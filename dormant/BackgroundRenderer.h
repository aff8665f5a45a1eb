#pragma once

#include "dormant/ReflectionPath.h"
#include "dormant/ReflectionPlayback.h"
#include "dormant/RenderSettings.h"
#include "dormant/SurfaceMaterial.h"
#include "dormant/Vec3.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Early reflections of a rectangular room for two sources (the inputs) heard at one
// or two receivers (the outputs). A worker thread traces each requested rendering;
// only the newest request's result is installed, and the real-time side plays it,
// crossfading from the set before.
//
// Threads: setters, getters and requestRender on any thread; process on the real-time
// thread. The settings lock guards the settings and the playback, and process holds
// it for a whole block; the worker lock guards only the hand-over to the worker, and
// the two are never held together.
class BackgroundRenderer
{
public:
    BackgroundRenderer();
    ~BackgroundRenderer();
    BackgroundRenderer(const BackgroundRenderer&) = delete;
    BackgroundRenderer& operator=(const BackgroundRenderer&) = delete;

    void setRoomSize(double x, double y, double z);
    Vec3 getRoomSize() const;
    void setSourcePosition(int index, double x, double y, double z);
    Vec3 getSourcePosition(int index) const;
    void setSourcePositionNormalised(int index, double u, double v, double w);
    Vec3 getSourcePositionNormalised(int index) const;
    void setReceiverPosition(int index, double x, double y, double z);
    Vec3 getReceiverPosition(int index) const;
    void setReceiverPositionNormalised(int index, double u, double v, double w);
    Vec3 getReceiverPositionNormalised(int index) const;
    void setListenerPosition(double x, double y, double z);
    Vec3 getListenerPosition() const;
    void setReceiverMode(int mode);
    int getReceiverMode() const;
    void setChannels(int n);
    int getChannels() const;
    void setPairCentre(double x, double y, double z);
    Vec3 getPairCentre() const;
    void setPairAngle(double degrees);
    double getPairAngle() const;
    void setPairSpacing(double metres);
    double getPairSpacing() const;
    void setReceiverRadius(double metres);
    double getReceiverRadius() const;
    void setCaptureMargin(double metres);
    double getCaptureMargin() const;
    void setScaleEnergyByRadius(bool on);
    bool getScaleEnergyByRadius() const;
    void setScaleRaysByRadius(bool on);
    bool getScaleRaysByRadius() const;
    // A capture margin that suits the room and the ray count.
    double computeAutoMargin() const;
    void applyAutoMargin();
    void setSurface(int index, double reflect, double scatter, double upperHz, double lowerHz);
    void setSurfaceBands(int index, double reflectLow, double reflectHigh, double scatterLow, double scatterHigh,
                         double f1, double f2);
    SurfaceMaterial getSurface(int index) const;
    static Vec3 wallNormal(int index) noexcept;
    void setRays(int rays);
    int getRays() const;
    void setBounces(int bounces);
    int getBounces() const;
    void setQuality(double quality);
    double getQuality() const;
    void setOpenCeiling(bool open);
    bool getOpenCeiling() const;
    void setWetGain(double gain);
    double getWetGain() const;
    void setMix(double dry, double wet);
    double getDryLevel() const;
    double getWetLevel() const;
    // Advances the renderer's generator; a value in [0, 1).
    double random();
    std::uint32_t getSeed() const;

    // A copy of the paths that play now.
    std::vector<ReflectionPath> getPaths() const;
    // Hands the worker a copy of the settings; the result plays once it is rendered,
    // unless a newer request has been made by then.
    void requestRender();
    // How many renderings have been installed so far.
    std::uint64_t getInstalledRenderings() const;

    // Refused, with nothing changed, as the playback refuses it (ReflectionPlayback::setSampleRate).
    void setSampleRate(double sampleRate);
    // inputs and outputs hold a left and a right pointer, any of which may be null.
    void process(double* const* inputs, double* const* outputs, int count);

private:
    Vec3 clampedToRoom(double x, double y, double z) const noexcept;
    Vec3 fromNormalised(double u, double v, double w) const noexcept;
    Vec3 toNormalised(Vec3 p) const noexcept;
    void placePair() noexcept;
    void workerLoop();

    mutable std::mutex mSettingsLock;
    RenderSettings mSettings;
    Vec3 mPairCentre{2.5, 2.5, 1.5};
    double mPairAngleDeg = 0.0;
    double mPairSpacing = 0.18;
    double mWetGain = 1.0;
    double mDryLevel = 1.0;
    double mWetLevel = 1.0;
    ReflectionPlayback mPlayback;
    std::uint64_t mInstalledRenderings = 0;

    std::mutex mWorkerLock;
    std::condition_variable mWake;
    bool mStopRequested = false;
    bool mRequestPending = false;
    RenderSettings mPendingSettings;
    std::uint64_t mPendingRequestId = 0;
    std::atomic<std::uint64_t> mRequestCounter{0};
    std::thread mWorker; // started last, once everything it uses exists
};
