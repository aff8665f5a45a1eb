#pragma once

#include <cstddef>

// The editor page: one self-contained UTF-8 HTML document, stored as standard base64 in a single
// NUL-terminated line without breaks. Generated from the page's sources by the build.
extern const char editorPage[];

// Bytes of the decoded document.
extern const std::size_t editorPageSize;

// Size of the zero-filled buffer to decode the page into: three quarters of the encoded length,
// plus one byte when the document's length is a multiple of three, so that at least one zero byte
// always follows the document (it is passed on as a NUL-terminated string).
constexpr std::size_t editorPageBufferSize(std::size_t decodedSize)
{
    const std::size_t threeQuartersOfEncoded = 3 * ((decodedSize + 2) / 3);
    return decodedSize % 3 == 0 ? threeQuartersOfEncoded + 1 : threeQuartersOfEncoded;
}
