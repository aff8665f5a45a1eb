#pragma once

#include <cstddef>

// The temporary files the host has open at the moment, by name, so that an interrupted
// run removes them: on SIGINT or SIGTERM the handler unlinks each (nothing but unlink,
// which is safe in a signal handler) and ends the process with the signal's usual status.
class TemporaryFiles
{
public:
    static constexpr int kSlots = 4;

    // Installs the handlers for SIGINT and SIGTERM.
    static void removeOnSignals();
    // Takes note of a name; returns its slot, or -1 when the name is too long or every
    // slot is taken (the file is then still removed on every ordinary exit path).
    static int add(const char* path) noexcept;
    // Forgets a slot that add returned (-1 is ignored).
    static void remove(int slot) noexcept;
};
