// quorvane_icon_png IN.bmp OUT.png [FACTOR]: an icon's bitmap as a PNG for the desktop's icon
// theme, FACTOR times larger by whole pixels (crisp, every pixel a FACTOR x FACTOR block). A
// build step, with the same PNG writer as quorvane-sim's `shot`.
#define SDL_MAIN_HANDLED
#include "platform/png_file.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The surface, factor times larger, each pixel copied into a block.
SDL_Surface* enlarged(SDL_Surface* rgba, int factor) {
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, rgba->w * factor, rgba->h * factor, 32,
                                                      SDL_PIXELFORMAT_RGBA32);
    if (!out)
        return nullptr;
    for (int y = 0; y < out->h; ++y) {
        const auto* from = static_cast<const Uint8*>(rgba->pixels) + (y / factor) * rgba->pitch;
        auto* to = static_cast<Uint8*>(out->pixels) + y * out->pitch;
        for (int x = 0; x < out->w; ++x)
            std::memcpy(to + 4 * x, from + 4 * (x / factor), 4);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const int factor = argc == 4 ? std::atoi(argv[3]) : 1;
    if ((argc != 3 && argc != 4) || factor < 1 || factor > 16) {
        std::fprintf(stderr, "usage: quorvane_icon_png IN.bmp OUT.png [FACTOR 1 to 16]\n");
        return 2;
    }
    SDL_Surface* loaded = SDL_LoadBMP(argv[1]);
    if (!loaded) {
        std::fprintf(stderr, "quorvane_icon_png: %s: %s\n", argv[1], SDL_GetError());
        return 1;
    }
    // With its alpha channel, as the window icon has it.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (rgba && factor > 1) {
        SDL_Surface* large = enlarged(rgba, factor);
        SDL_FreeSurface(rgba);
        rgba = large;
    }
    if (!rgba) {
        std::fprintf(stderr, "quorvane_icon_png: %s\n", SDL_GetError());
        return 1;
    }
    std::string error;
    const bool saved = quorvane::savePngFile(rgba, argv[2], error);
    SDL_FreeSurface(rgba);
    if (!saved) {
        std::fprintf(stderr, "quorvane_icon_png: cannot write %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return 0;
}
