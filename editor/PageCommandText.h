#pragma once

#include <string>

// The text of a page command: its first dataSize bytes up to the first zero byte, so
// the zero bytes that base64 fill leaves at the end are cut off. A buffer without a
// zero byte is taken whole; no data or a size of 0 or less gives an empty text.
std::string pageCommandText(int dataSize, const void* data);
