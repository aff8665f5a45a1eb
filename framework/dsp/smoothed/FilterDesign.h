#pragma once

#include <array>
#include <cstddef>

namespace fw
{

// The designs a SmoothedFilter can take: RBJ cookbook biquads, and Butterworth
// cascades of orders 1 to 8 made from the analog prototype through the bilinear
// transform. RbjBandPass2 is the cookbook's band-pass with a constant 0 dB peak.
enum class FilterDesign
{
    RbjLowPass,
    RbjHighPass,
    RbjBandPass2,
    RbjBandStop,
    RbjAllPass,
    RbjLowShelf,
    RbjHighShelf,
    RbjBandShelf,
    ButterworthLowPass,
    ButterworthHighPass,
    ButterworthBandPass,
    ButterworthLowShelf,
    ButterworthHighShelf,
    ButterworthBandShelf,
};

// Named parameters: frequency in Hz (the centre for band designs), Q, bandwidth
// in octaves, bandwidth in Hz, shelf slope, gain in dB, and order.
enum class FilterParam
{
    Frequency,
    Q,
    Bandwidth,
    BandwidthHz,
    Slope,
    Gain,
    Order,
};

inline constexpr std::size_t kFilterParamCount = 7;

// Parameter values indexed by FilterParam.
using FilterParams = std::array<double, kFilterParamCount>;

constexpr std::size_t indexOf(FilterParam p) noexcept { return static_cast<std::size_t>(p); }

constexpr bool isButterworth(FilterDesign d) noexcept { return d >= FilterDesign::ButterworthLowPass; }

// Whether a design has a parameter.
constexpr bool designHas(FilterDesign d, FilterParam p) noexcept
{
    using D = FilterDesign;
    switch (p)
    {
    case FilterParam::Frequency:
        return true;
    case FilterParam::Q:
        return d == D::RbjLowPass || d == D::RbjHighPass || d == D::RbjAllPass;
    case FilterParam::Bandwidth:
        return d == D::RbjBandPass2 || d == D::RbjBandStop || d == D::RbjBandShelf;
    case FilterParam::BandwidthHz:
        return d == D::ButterworthBandPass || d == D::ButterworthBandShelf;
    case FilterParam::Slope:
        return d == D::RbjLowShelf || d == D::RbjHighShelf;
    case FilterParam::Gain:
        return d == D::RbjLowShelf || d == D::RbjHighShelf || d == D::RbjBandShelf || d == D::ButterworthLowShelf ||
               d == D::ButterworthHighShelf || d == D::ButterworthBandShelf;
    case FilterParam::Order:
        return isButterworth(d);
    }
    return false;
}

} // namespace fw
