#pragma once

#include <string_view>
#include <vector>

namespace fw
{

// The channel layouts a plug-in offers, parsed from "inputs-outputs" pairs separated by
// spaces ("1-1 2-2"). A host may connect fewer channels than a layout has.
class ChannelLayouts
{
public:
    struct Layout
    {
        int inputs = 0;
        int outputs = 0;
    };

    // Throws std::invalid_argument when the text is empty or not in the form above.
    explicit ChannelLayouts(std::string_view text);

    // True when some layout has at least nIn inputs and nOut outputs.
    bool accepts(int nIn, int nOut) const noexcept;
    int maxInputs() const noexcept;
    int maxOutputs() const noexcept;
    const std::vector<Layout>& layouts() const noexcept { return mLayouts; }

private:
    std::vector<Layout> mLayouts;
};

} // namespace fw
