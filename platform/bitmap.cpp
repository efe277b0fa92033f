/*
 * Decodes a bitmap held in memory through SDL into a Picture: the bytes become a read-only SDL
 * stream, are loaded, converted to 32-bit RGB888 and copied row by row. Each SDL failure throws
 * PictureError with SDL's message, and the SurfacePtr holders free both surfaces on every path,
 * throws included.
 */
#include "platform/bitmap.h"

#include <SDL.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>

namespace quorvane {

namespace {

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

} // namespace

Picture decodeBitmap(std::span<const unsigned char> bytes) {
    if (bytes.empty())
        throw PictureError("no bitmap data");
    // SDL_RWFromConstMem takes an int size, so larger spans are refused before the cast.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
        throw PictureError("bitmap too large");
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (rw == nullptr)
        throw PictureError(std::string("cannot read bitmap: ") + SDL_GetError());
    // The 1 passed here makes SDL close the stream itself, whether or not the load succeeds.
    SurfacePtr loaded(SDL_LoadBMP_RW(rw, 1));
    if (!loaded)
        throw PictureError(std::string("cannot decode bitmap: ") + SDL_GetError());
    // Whatever the stored depth, the pixels end up as 0x00RRGGBB words.
    SurfacePtr rgb(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGB888, 0));
    if (!rgb)
        throw PictureError(std::string("cannot convert bitmap: ") + SDL_GetError());

    Picture picture(rgb->w, rgb->h);
    if (SDL_MUSTLOCK(rgb.get()))
        SDL_LockSurface(rgb.get());
    const auto* base = static_cast<const unsigned char*>(rgb->pixels);
    for (int y = 0; y < rgb->h; ++y) {
        // pitch is the row length in bytes and may exceed w times 4, so each row starts at base
        // plus y times pitch.
        const auto* from = reinterpret_cast<const std::uint32_t*>(base + y * rgb->pitch);
        Pixel* to = picture.row(y);
        for (int x = 0; x < rgb->w; ++x)
            to[x] = from[x] & 0x00FFFFFFu;
    }
    if (SDL_MUSTLOCK(rgb.get()))
        SDL_UnlockSurface(rgb.get());
    return picture;
}

} // namespace quorvane
