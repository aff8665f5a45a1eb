#pragma once

#include <cstdio>
#include <string_view>

namespace fw
{

// Where the editor's diagnostic lines go unless a test or host says otherwise: one line
// on standard output, at once.
inline void writeLineToStandardOutput(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace fw
