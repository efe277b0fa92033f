// The table written by the embed step at build time (embedded_assets.cpp in the build tree).
#pragma once

#include <cstddef>

namespace quorvane::assets::detail {

struct Entry {
    const char* name; // file name without its extension, spelled as on disk
    const unsigned char* data;
    std::size_t size;
};

extern const Entry entries[];
extern const std::size_t entryCount;

} // namespace quorvane::assets::detail
