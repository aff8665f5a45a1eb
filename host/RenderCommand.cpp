#include "host/RenderCommand.h"
int runRenderCommand(const std::vector<std::string>&) { return 1; }
