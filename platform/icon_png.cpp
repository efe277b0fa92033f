// quorvane_icon_png IN.bmp OUT.png: the window icon's bitmap as a PNG for the desktop's icon
// theme. A build step, with the same PNG writer as quorvane-sim's `shot`.
#define SDL_MAIN_HANDLED
#include "png_file.h"

#include <SDL.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorvane_icon_png IN.bmp OUT.png\n");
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
