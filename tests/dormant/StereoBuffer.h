#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Two channels of samples with the channel-pointer array the bands take, run
// through a processor in blocks.
struct StereoBuffer
{
    StereoBuffer(std::vector<double> l, std::vector<double> r) : left(std::move(l)), right(std::move(r)) {}

    template <typename Processor>
    void run(Processor& processor, int block)
    {
        const std::size_t n = left.size();
        for (std::size_t i = 0; i < n; i += static_cast<std::size_t>(block))
        {
            double* channels[] = {left.data() + i, right.data() + i};
            processor.process(channels, static_cast<int>(std::min<std::size_t>(block, n - i)));
        }
    }

    std::vector<double> left;
    std::vector<double> right;
};
