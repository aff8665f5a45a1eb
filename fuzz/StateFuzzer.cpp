// The host state as the host hands it back: any bytes, then one block.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSession.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzSession session;
    fw::ByteChunk chunk;
    chunk.append(std::string_view(reinterpret_cast<const char*>(data), size));
    session.plugin().hostLoadState(chunk);
    session.processBlockExpectingFiniteOutput();
    session.restore();
    return 0;
}
