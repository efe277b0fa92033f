// Uncompressed Windows bitmaps: 40-byte information header, rows stored bottom-up.
#pragma once

#include "tools/make_pictures/canvas.h"

#include <string>
#include <vector>

namespace makepictures {

// 8 bits per pixel with a 256-entry palette. A picture of more than 256 colours keeps its 256
// most frequent ones and maps every other colour to the nearest of them (the lettering's
// anti-aliased edges are the only place where that can happen).
std::vector<unsigned char> encodeBmp8(const Image& image);
// 24 bits per pixel, blue-green-red.
std::vector<unsigned char> encodeBmp24(const Image& image);
// 32 bits per pixel, blue-green-red-alpha (the window icon); alpha 255 where the mask is white.
std::vector<unsigned char> encodeBmp32(const Sprite& sprite);

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes);

} // namespace makepictures
