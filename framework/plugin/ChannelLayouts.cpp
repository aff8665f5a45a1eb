/*
 * Parses a space-separated list of "in-out" channel counts into layouts, throwing
 * std::invalid_argument on a malformed pair or an empty list. The constructor's non-empty rule is
 * what lets the maximum queries dereference max_element without a check.
 */
#include "framework/plugin/ChannelLayouts.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>

namespace fw
{

namespace
{
constexpr char kPairSeparator = ' ';
constexpr char kInOutSeparator = '-';

int parseCount(std::string_view text, std::string_view whole)
{
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars must consume the whole text; "-3" parses as a number, so the sign check is what
    // rejects the pair "1--3".
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 0)
        throw std::invalid_argument("bad channel layout list: \"" + std::string(whole) + "\"");
    return value;
}
} // namespace

ChannelLayouts::ChannelLayouts(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size())
    {
        const std::size_t end = std::min(text.find(kPairSeparator, pos), text.size());
        const std::string_view pair = text.substr(pos, end - pos);
        pos = end + 1;
        // Repeated or edge spaces give empty pairs, which are skipped: " 1-1  2-2 " holds two
        // layouts.
        if (pair.empty())
            continue;
        const std::size_t dash = pair.find(kInOutSeparator);
        if (dash == std::string_view::npos)
            throw std::invalid_argument("bad channel layout list: \"" + std::string(text) + "\"");
        mLayouts.push_back({parseCount(pair.substr(0, dash), text), parseCount(pair.substr(dash + 1), text)});
    }
    if (mLayouts.empty())
        throw std::invalid_argument("empty channel layout list");
}

bool ChannelLayouts::accepts(int nIn, int nOut) const noexcept
{
    // With layouts "1-1 2-2", (1, 2) is accepted through 2-2, while (3, 1) is not.
    return nIn >= 0 && nOut >= 0 &&
           std::any_of(mLayouts.begin(), mLayouts.end(),
                       [&](const Layout& l) { return nIn <= l.inputs && nOut <= l.outputs; });
}

int ChannelLayouts::maxInputs() const noexcept
{
    // The two maxima may come from different layouts: "1-4 4-1" gives 4 inputs and 4 outputs,
    // though no layout has both.
    return std::max_element(mLayouts.begin(), mLayouts.end(),
                            [](const Layout& a, const Layout& b) { return a.inputs < b.inputs; })
        ->inputs;
}

int ChannelLayouts::maxOutputs() const noexcept
{
    return std::max_element(mLayouts.begin(), mLayouts.end(),
                            [](const Layout& a, const Layout& b) { return a.outputs < b.outputs; })
        ->outputs;
}

} // namespace fw
