#pragma once

#include <string>
#include <vector>

// `tolves-host editor [options]`: the plug-in with its editor open, speaking the page
// protocol on standard input and output. Returns the process exit code.
int runEditorCommand(const std::vector<std::string>& args);
