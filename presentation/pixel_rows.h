// Fixed-length pixel rows of two different pictures: a cell tile's row is 16 pixels, which
// the compiler copies and combines in a few vector moves with no call per row.
#pragma once

#include "presentation/picture.h"

namespace quorvane::rows {

inline void copy16(Pixel* __restrict to, const Pixel* __restrict from) {
    for (int i = 0; i < 16; ++i)
        to[i] = from[i];
}

inline void or16(Pixel* __restrict to, const Pixel* __restrict from) {
    for (int i = 0; i < 16; ++i)
        to[i] |= from[i];
}

inline void and16(Pixel* __restrict to, const Pixel* __restrict from) {
    for (int i = 0; i < 16; ++i)
        to[i] &= from[i];
}

} // namespace quorvane::rows
