#include "host/TemporaryFiles.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace
{
enum SlotState : int
{
    kFree,
    kClaimed, // the path is being written
    kUsed,
};

// The path is written while the slot is claimed and read only once it is used; the state
// is lock-free, so the handler may read it whatever thread it interrupts.
struct Slot
{
    char path[PATH_MAX];
    std::atomic<int> state{kFree};
};
Slot gSlots[TemporaryFiles::kSlots];
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void removeAndExit(int signal)
{
    for (Slot& slot : gSlots)
        if (slot.state.load() == kUsed)
            ::unlink(slot.path);
    // The default action gives the exit status a shell expects of the signal.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}
} // namespace

void TemporaryFiles::removeOnSignals()
{
    struct sigaction action{};
    action.sa_handler = removeAndExit;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM})
        ::sigaction(signal, &action, nullptr);
}

int TemporaryFiles::add(const char* path) noexcept
{
    const std::size_t length = std::strlen(path);
    if (length >= PATH_MAX)
        return -1;
    for (int i = 0; i < kSlots; ++i)
    {
        Slot& slot = gSlots[i];
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kClaimed))
            continue;
        std::memcpy(slot.path, path, length + 1);
        slot.state.store(kUsed);
        return i;
    }
    return -1;
}

void TemporaryFiles::remove(int slot) noexcept
{
    if (slot >= 0 && slot < kSlots)
        gSlots[slot].state.store(kFree);
}
