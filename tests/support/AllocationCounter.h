#pragma once

#include <atomic>
#include <cstddef>

// Counts calls of the global operator new made by the calling thread while a
// scope is active, so tests can prove that audio code does not allocate.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::size_t count() const;

private:
    std::size_t mStart;
};
