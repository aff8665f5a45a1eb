#pragma once

#include <string_view>

// Whether a preset name can be used at all: valid UTF-8, so that it can be listed to the
// page and written to JSON, and free of zero bytes, which would cut the file path short
// and so address another file.
bool isUsablePresetName(std::string_view name) noexcept;
