/*
 * Holds five vectors that share one index: each path, its low-pass and high-pass filters, and the
 * two cutoffs those filters were designed for. add grows all five together, and designFilters
 * gives the filters their coefficients.
 */
#include "dormant/PathSet.h"

void PathSet::reserve(std::size_t n)
{
    paths.reserve(n);
    lowPass.reserve(n);
    highPass.reserve(n);
    lowPassHz.reserve(n);
    highPassHz.reserve(n);
}

void PathSet::add(const ReflectionPath& path)
{
    paths.push_back(path);
    lowPass.emplace_back();
    highPass.emplace_back();
    // Zero until designFilters runs.
    lowPassHz.push_back(0.0);
    highPassHz.push_back(0.0);
}

void PathSet::designFilters(double sampleRate) noexcept
{
    for (std::size_t i = 0; i < paths.size(); ++i)
    {
        // Records the cutoff actually designed: limits below 0 Hz are held at 0.
        lowPassHz[i] = paths[i].upperHz > 0.0 ? paths[i].upperHz : 0.0;
        highPassHz[i] = paths[i].lowerHz > 0.0 ? paths[i].lowerHz : 0.0;
        lowPass[i].designLowPass(lowPassHz[i], sampleRate);
        highPass[i].designHighPass(highPassHz[i], sampleRate);
    }
}
