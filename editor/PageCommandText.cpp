/*
 * Copies a page command's bytes into a string, ending at the first zero byte.
 */
#include "editor/PageCommandText.h"

#include <cstring>

std::string pageCommandText(int dataSize, const void* data)
{
    if (data == nullptr || dataSize <= 0)
        return {};
    const auto* bytes = static_cast<const char*>(data);
    const auto size = static_cast<std::size_t>(dataSize);
    // memchr searches only the given size, so a buffer without a zero stays in bounds.
    const auto* zero = static_cast<const char*>(std::memchr(bytes, '\0', size));
    return std::string(bytes, zero == nullptr ? size : static_cast<std::size_t>(zero - bytes));
}
