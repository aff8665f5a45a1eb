#include "host/TemporaryFiles.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace
{
// Written before the slot is marked used, read only while it is; the flag is lock-free,
// so the handler may read it whatever thread it interrupts.
struct Slot
{
    char path[PATH_MAX];
    std::atomic<bool> used{false};
};
Slot gSlots[TemporaryFiles::kSlots];
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void removeAndExit(int signal)
{
    for (Slot& slot : gSlots)
        if (slot.used.load())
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
        if (slot.used.load())
            continue;
        std::memcpy(slot.path, path, length + 1);
        slot.used.store(true);
        return i;
    }
    return -1;
}

void TemporaryFiles::remove(int slot) noexcept
{
    if (slot >= 0 && slot < kSlots)
        gSlots[slot].used.store(false);
}
