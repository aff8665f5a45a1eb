#pragma once

#include <string>
#include <vector>

// `tolves-host params`: the parameter table.
int runParamsCommand(const std::vector<std::string>& args);
// `tolves-host presets`: factory and user presets in the settings folder.
int runPresetsCommand(const std::vector<std::string>& args);
