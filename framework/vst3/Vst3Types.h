#pragma once

#include <cstdint>

namespace fw::vst3
{

// Result of a call into the host's VST3 interfaces: kResultOk is success.
using TResult = std::int32_t;
inline constexpr TResult kResultOk = 0;
inline constexpr TResult kNoInterface = -1;

// A parameter as VST3 hosts name it; the plug-in's parameter indices serve as the ids.
using ParamID = std::uint32_t;

// The message by which the framework's view creation hands the editor delegate the host's
// component handler and the new plug view: the four characters "VST3" as a big-endian
// number, with the two pointers as its data, handler first (16 bytes on 64-bit systems).
inline constexpr int kMsgVST3Host = 0x56535433;
inline constexpr int kVst3HostDataSize = 2 * static_cast<int>(sizeof(void*));

} // namespace fw::vst3
