// One message from the editor page with the editor open, then one block.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzSession.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzSession session(true);
    session.plugin().OnPageMessage(std::string_view(reinterpret_cast<const char*>(data), size));
    session.processBlockExpectingFiniteOutput();
    session.restore();
    return 0;
}
