#pragma once

#include <string>
#include <vector>

// `tolves-host render [INPUT] OUTPUT [options]`: runs a file, or the demo loop, through
// the plug-in and writes the result. Returns the process exit code.
int runRenderCommand(const std::vector<std::string>& args);
