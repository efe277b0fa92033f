// Pictures in and out of files: the embedded bitmaps decoded with SDL's own loader.
#pragma once

#include "presentation/pictures.h"

#include <span>

namespace quorvane {

// Decodes a Windows bitmap (8-bit palette or 24-bit) held in memory. Throws PictureError.
Picture decodeBitmap(std::span<const unsigned char> bytes);

} // namespace quorvane
