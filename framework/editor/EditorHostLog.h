#pragma once

#include <cstdint>
#include <vector>

#include "framework/plugin/BoundedLog.h"

namespace fw
{

// What the editor asked of the host besides parameter values, in order: parameter
// gestures, short MIDI messages and editor window sizes; the latest of each only
// (BoundedLog), so a long session does not grow it. Written and read on the
// user-interface thread only.
class EditorHostLog
{
public:
    struct Gesture
    {
        int index = 0;
        bool begin = false;

        bool operator==(const Gesture&) const = default;
    };

    struct MidiMessage
    {
        std::uint8_t status = 0;
        std::uint8_t data1 = 0;
        std::uint8_t data2 = 0;

        bool operator==(const MidiMessage&) const = default;
    };

    struct WindowSize
    {
        int width = 0;
        int height = 0;

        bool operator==(const WindowSize&) const = default;
    };

    void addGesture(const Gesture& gesture) { mGestures.add(gesture); }
    void addMidi(const MidiMessage& message) { mMidi.add(message); }
    void addResize(const WindowSize& size) { mResizes.add(size); }

    const std::vector<Gesture>& gestures() const noexcept { return mGestures.entries(); }
    const std::vector<MidiMessage>& midi() const noexcept { return mMidi.entries(); }
    const std::vector<WindowSize>& resizes() const noexcept { return mResizes.entries(); }

private:
    BoundedLog<Gesture> mGestures;
    BoundedLog<MidiMessage> mMidi;
    BoundedLog<WindowSize> mResizes;
};

} // namespace fw
