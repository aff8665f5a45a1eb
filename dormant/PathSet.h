#pragma once

#include "dormant/OnePoleFilter.h"
#include "dormant/ReflectionPath.h"

#include <cstddef>
#include <vector>

// A rendering's arrivals with each path's band-limiting filters, moved and swapped as a whole.
struct PathSet
{
    std::vector<ReflectionPath> paths;
    std::vector<OnePoleFilter> lowPass;
    std::vector<OnePoleFilter> highPass;
    std::vector<double> lowPassHz; // the cutoff each filter is designed for
    std::vector<double> highPassHz;

    std::size_t size() const noexcept { return paths.size(); }
    void reserve(std::size_t n);

    // Appends a path with its two filters, still to be designed.
    void add(const ReflectionPath& path);

    // Designs every path's filters from its band limits for the rate (cutoffs below
    // 0 Hz are held at 0); filter states are kept.
    void designFilters(double sampleRate) noexcept;
};
