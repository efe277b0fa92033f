// The window's caption, as every desktop should show it.
#pragma once

#include <SDL.h>

namespace quorvane::app {

// Gives the window its caption (UTF-8) through SDL; on X11 then writes _NET_WM_NAME and
// WM_NAME itself in encodings that need no locale (window_caption.h), over what SDL wrote.
// Where the game is built without Xlib, or the window is not on X11, SDL's part alone.
void setWindowCaption(SDL_Window* window, const char* caption);

} // namespace quorvane::app
