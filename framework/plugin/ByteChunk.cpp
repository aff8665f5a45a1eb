/*
 * Stores bytes in a vector and writes and reads 32-bit integers byte by byte in little-endian
 * order, whatever the machine's byte order. Each read checks its range with holds first.
 */
#include "framework/plugin/ByteChunk.h"

#include <array>
#include <cstring>

namespace fw
{

namespace
{
constexpr std::size_t kInt32Bytes = 4;
}

void ByteChunk::append(const void* data, std::size_t size)
{
    // An empty append returns before data is touched.
    if (size == 0)
        return;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    mBytes.insert(mBytes.end(), bytes, bytes + size);
}

void ByteChunk::appendInt32(std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    // For example, 0x01020304 is stored as 04 03 02 01.
    const std::array<std::uint8_t, kInt32Bytes> bytes{
        static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
        static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    append(bytes.data(), bytes.size());
}

bool ByteChunk::holds(std::int64_t pos, std::int64_t size) const noexcept
{
    const auto total = static_cast<std::int64_t>(mBytes.size());
    // Comparing size against total - pos instead of pos + size cannot overflow; pos == total with
    // size 0 holds.
    return pos >= 0 && size >= 0 && pos <= total && size <= total - pos;
}

std::optional<std::int32_t> ByteChunk::readInt32(std::int64_t pos) const noexcept
{
    if (!holds(pos, kInt32Bytes))
        return std::nullopt;
    const auto* p = mBytes.data() + pos;
    const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    return static_cast<std::int32_t>(bits);
}

bool ByteChunk::read(std::int64_t pos, void* out, std::int64_t size) const noexcept
{
    if (!holds(pos, size))
        return false;
    // With size 0 nothing is copied, so out is not used.
    if (size > 0)
        std::memcpy(out, mBytes.data() + pos, static_cast<std::size_t>(size));
    return true;
}

} // namespace fw
