#include "presentation/picture.h"

#include "presentation/pixel_rows.h"

#include <algorithm>
#include <cstring>

namespace quorvane {

Picture::Picture(int width, int height, Rgb fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), packRgb(fill)) {
}

void Picture::fill(Rgb c) {
    std::fill(pixels_.begin(), pixels_.end(), packRgb(c));
}

namespace {

// One row of a bitwise copy. `backward` walks from the right so that a row copied onto
// itself further right reads each source pixel before it is overwritten.
template <typename Combine>
void combineRow(Pixel* to, const Pixel* from, long long n, bool backward, Combine combine) {
    if (backward) {
        for (long long i = n - 1; i >= 0; --i)
            to[i] = combine(to[i], from[i]);
    } else {
        for (long long i = 0; i < n; ++i)
            to[i] = combine(to[i], from[i]);
    }
}

} // namespace

void copyRectangle(Picture& target, int tx, int ty, int w, int h, const Picture& source, int sx,
                   int sy, CopyMode mode) {
    // The part of the w x h rectangle whose pixels lie inside both pictures, as offsets from
    // its top-left corner. Worked in 64 bits so that no coordinate can overflow.
    const long long x0 = std::max({0LL, -static_cast<long long>(sx), -static_cast<long long>(tx)});
    const long long y0 = std::max({0LL, -static_cast<long long>(sy), -static_cast<long long>(ty)});
    const long long x1 =
        std::min({static_cast<long long>(w), static_cast<long long>(source.width()) - sx,
                  static_cast<long long>(target.width()) - tx});
    const long long y1 =
        std::min({static_cast<long long>(h), static_cast<long long>(source.height()) - sy,
                  static_cast<long long>(target.height()) - ty});
    if (x0 >= x1 || y0 >= y1)
        return;
    const long long n = x1 - x0;

    // A picture copied onto itself: walk the rows and pixels so that no source pixel is
    // overwritten before it is read.
    const bool same = &target == &source;
    const bool upward = same && ty > sy;
    const bool backward = same && ty == sy && tx > sx;

    // Cell tiles are 16 pixels wide: a fixed-length row the compiler copies in a few vector
    // moves, with no call per row.
    if (n == 16 && !same) {
        for (long long j = y0; j < y1; ++j) {
            Pixel* to = target.row(static_cast<int>(ty + j)) + (tx + x0);
            const Pixel* from = source.row(static_cast<int>(sy + j)) + (sx + x0);
            if (mode == CopyMode::replace)
                rows::copy16(to, from);
            else if (mode == CopyMode::bitwiseOr)
                rows::or16(to, from);
            else if (mode == CopyMode::bitwiseAnd)
                rows::and16(to, from);
        }
        return;
    }

    for (long long k = 0; k < y1 - y0; ++k) {
        const long long j = upward ? y1 - 1 - k : y0 + k;
        Pixel* to = target.row(static_cast<int>(ty + j)) + (tx + x0);
        const Pixel* from = source.row(static_cast<int>(sy + j)) + (sx + x0);
        switch (mode) {
        case CopyMode::replace:
            std::memmove(to, from, static_cast<std::size_t>(n) * sizeof(Pixel));
            break;
        case CopyMode::bitwiseOr:
            combineRow(to, from, n, backward, [](Pixel t, Pixel s) { return t | s; });
            break;
        case CopyMode::bitwiseAnd:
            combineRow(to, from, n, backward, [](Pixel t, Pixel s) { return t & s; });
            break;
        }
    }
}

void drawMasked(SpritePair pair, int sx, int sy, int w, int h, Picture& target, int tx, int ty) {
    copyRectangle(target, tx, ty, w, h, pair.mask, sx, sy, CopyMode::bitwiseOr);
    copyRectangle(target, tx, ty, w, h, pair.colour, sx, sy, CopyMode::bitwiseAnd);
}

} // namespace quorvane
