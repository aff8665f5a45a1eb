#include "host/EditorCommand.h"

#include <cstdio>

int runEditorCommand(const std::vector<std::string>&)
{
    std::fprintf(stderr, "tolves-host: the editor command is not available in this build\n");
    return 1;
}
