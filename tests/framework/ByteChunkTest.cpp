/*
 * Checks the byte layout fw::ByteChunk gives appended integers, and that readInt32 and read reject
 * any range that does not lie wholly inside the buffer.
 */
#include "framework/plugin/ByteChunk.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
std::vector<std::uint8_t> bytesOf(const fw::ByteChunk& chunk)
{
    return {chunk.data(), chunk.data() + chunk.size()};
}
} // namespace

TEST(ByteChunk, Int32IsStoredLittleEndianAndReadBackAtItsPosition)
{
    fw::ByteChunk chunk;
    chunk.append("ab");
    chunk.appendInt32(0x01020304);
    chunk.appendInt32(-2);
    // -2 in two's complement is FE FF FF FF, stored lowest byte first.
    EXPECT_EQ(bytesOf(chunk), (std::vector<std::uint8_t>{'a', 'b', 4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(chunk.size(), 10u);
    EXPECT_EQ(chunk.readInt32(2), 0x01020304);
    EXPECT_EQ(chunk.readInt32(6), -2);
}

TEST(ByteChunk, ReadsOutsideTheBufferFailWithoutTouchingTheOutput)
{
    fw::ByteChunk chunk;
    chunk.append("abcdef");
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    // With six bytes a four-byte read fits only from 0 to 2; the maximum position checks that the
    // end is not found through a wrapping sum.
    for (const std::int64_t pos : {std::int64_t{-1}, std::int64_t{3}, std::int64_t{6}, std::int64_t{7}, kMax})
        EXPECT_FALSE(chunk.readInt32(pos).has_value()) << pos;
    EXPECT_TRUE(chunk.readInt32(2).has_value());

    std::array<char, 4> out{'x', 'x', 'x', 'x'};
    EXPECT_TRUE(chunk.read(3, out.data(), 3));
    EXPECT_EQ(std::string(out.data(), 4), "defx");
    out.fill('x');
    // 4 + 3 = 7 passes the end of six bytes, and none of the failed reads below may write into
    // out.
    EXPECT_FALSE(chunk.read(4, out.data(), 3));
    EXPECT_FALSE(chunk.read(1, out.data(), kMax));
    EXPECT_FALSE(chunk.read(kMax, out.data(), 1));
    EXPECT_FALSE(chunk.read(0, out.data(), -1));
    EXPECT_EQ(std::string(out.data(), 4), "xxxx");
    EXPECT_TRUE(chunk.read(6, out.data(), 0)) << "nothing at the very end is there";
}
