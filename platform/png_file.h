// One PNG writer for the desktop icon (made at build time) and quorvane-sim's `shot`.
//
// SDL_image encodes the picture; the file is written here, because SDL_image's own writer
// takes no notice of a short write: a full disk left an empty file and a report of success.
#pragma once

#include "presentation/picture.h"

#include <string>

struct SDL_Surface;

namespace quorvane {

// Writes the surface to path as a PNG: every byte and the close are checked. On failure
// returns false with the reason in error (the system's, or SDL_image's) and leaves no partial
// file behind: a plain file the writing created or emptied is removed, while anything else
// met at path (a device such as /dev/full, a pipe, a symbolic link) is left where it is.
bool savePngFile(SDL_Surface* surface, const std::string& path, std::string& error);

// The same for one of the game's pictures.
bool savePictureAsPng(const Picture& picture, const std::string& path, std::string& error);

} // namespace quorvane
