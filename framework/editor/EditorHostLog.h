#pragma once

#include <cstdint>
#include <vector>

namespace fw
{

// What the editor asked of the host besides parameter values, in order: parameter
// gestures, short MIDI messages and editor window sizes. Written and read on the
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

    void addGesture(const Gesture& gesture) { mGestures.push_back(gesture); }
    void addMidi(const MidiMessage& message) { mMidi.push_back(message); }
    void addResize(const WindowSize& size) { mResizes.push_back(size); }

    const std::vector<Gesture>& gestures() const noexcept { return mGestures; }
    const std::vector<MidiMessage>& midi() const noexcept { return mMidi; }
    const std::vector<WindowSize>& resizes() const noexcept { return mResizes; }

private:
    std::vector<Gesture> mGestures;
    std::vector<MidiMessage> mMidi;
    std::vector<WindowSize> mResizes;
};

} // namespace fw
