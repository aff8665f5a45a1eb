#pragma once

#include <cstddef>
#include <string>

namespace fw
{

// The script calls that the plug-in evaluates in its editor page. Numbers are written
// with "." as the decimal separator whatever the process locale; "%f"-style values carry
// six decimals. Byte payloads travel as base64 announced with 4 x ceil(n / 3) + 1, the
// text's length plus a terminator that is counted but not sent.
namespace pagescript
{

// No script text is longer; a longer one is cut to this length.
inline constexpr std::size_t kMaxLength = 1'048'576;

// SPVFD(paramIdx, normalized)
std::string paramValue(int paramIdx, double normalized);
// SCVFD(ctrlTag, value)
std::string controlValue(int ctrlTag, double value);
// SCMFD(ctrlTag, msgTag, size, "base64")
std::string controlMsg(int ctrlTag, int msgTag, const void* data, std::size_t size);
// SAMFD(msgTag, size, "base64")
std::string arbitraryMsg(int msgTag, const void* data, std::size_t size);
// The same call written over script, whose capacity is kept: a caller that sends large
// messages often reuses one text instead of allocating each anew.
void writeArbitraryMsg(std::string& script, int msgTag, const void* data, std::size_t size);
// SMMFD(status, data1, data2)
std::string midiMsg(int status, int data1, int data2);

} // namespace pagescript
} // namespace fw
