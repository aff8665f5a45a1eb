#pragma once

namespace fw
{

// Marks the calling thread as the audio thread while it lives (block processing and
// reset), so code that must not block or talk to the host there can tell. Nests.
class AudioThreadScope
{
public:
    AudioThreadScope() noexcept;
    ~AudioThreadScope();
    AudioThreadScope(const AudioThreadScope&) = delete;
    AudioThreadScope& operator=(const AudioThreadScope&) = delete;

    static bool isAudioThread() noexcept;

private:
    bool mWasAudioThread;
};

} // namespace fw
