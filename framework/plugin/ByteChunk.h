#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace fw
{

// A growable byte buffer for host state. Integers are stored little-endian.
// Positions are signed 64-bit so that callers can pass a position they computed
// from stored lengths without overflow; reads outside the buffer fail.
class ByteChunk
{
public:
    void append(const void* data, std::size_t size);
    void append(std::string_view text) { append(text.data(), text.size()); }
    void appendInt32(std::int32_t value);

    // The four bytes at pos as a little-endian integer; nothing when pos is negative
    // or fewer than four bytes follow it.
    std::optional<std::int32_t> readInt32(std::int64_t pos) const noexcept;
    // Copies size bytes from pos; false (and nothing copied) when they are not all there.
    bool read(std::int64_t pos, void* out, std::int64_t size) const noexcept;
    // True when pos and size are non-negative and pos + size lies within the buffer.
    bool holds(std::int64_t pos, std::int64_t size) const noexcept;

    std::size_t size() const noexcept { return mBytes.size(); }
    bool empty() const noexcept { return mBytes.empty(); }
    const std::uint8_t* data() const noexcept { return mBytes.data(); }
    void clear() noexcept { mBytes.clear(); }

    bool operator==(const ByteChunk&) const = default;

private:
    std::vector<std::uint8_t> mBytes;
};

} // namespace fw
