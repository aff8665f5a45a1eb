/*
 * Keeps a per-thread flag. Each scope saves the flag it found and restores it on destruction, so
 * an inner scope that ends leaves the outer scope's mark in place.
 */
#include "framework/plugin/AudioThreadScope.h"

namespace fw
{

namespace
{
thread_local bool tIsAudioThread = false;
}

AudioThreadScope::AudioThreadScope() noexcept : mWasAudioThread(tIsAudioThread) { tIsAudioThread = true; }

AudioThreadScope::~AudioThreadScope() { tIsAudioThread = mWasAudioThread; }

bool AudioThreadScope::isAudioThread() noexcept { return tIsAudioThread; }

} // namespace fw
