#include "host/ListCommands.h"
int runParamsCommand(const std::vector<std::string>&) { return 1; }
int runPresetsCommand(const std::vector<std::string>&) { return 1; }
