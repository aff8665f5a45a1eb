#pragma once

#include <cstddef>
#include <vector>

namespace fw
{

// The latest entries of a record that would otherwise grow for as long as the plug-in
// runs: a host keeps nothing of what it is told, so only a window is kept for looking at,
// in order: all entries up to kKept, and never fewer than kKept nor more than
// 2 * kKept - 1 once that many came. Trimming in halves keeps adding amortised constant.
template <typename T, std::size_t kKept = 1024>
class BoundedLog
{
public:
    static constexpr std::size_t kWindow = kKept;

    void add(const T& entry)
    {
        if (mEntries.size() == 2 * kKept - 1)
            mEntries.erase(mEntries.begin(), mEntries.begin() + static_cast<std::ptrdiff_t>(kKept));
        mEntries.push_back(entry);
    }
    const std::vector<T>& entries() const noexcept { return mEntries; }
    void clear() noexcept { mEntries.clear(); }

private:
    std::vector<T> mEntries;
};

} // namespace fw
