// The caption as an X window manager reads it.
//
// SDL 2.26 writes the caption's UTF-8 bytes into WM_NAME typed STRING (which means Latin-1),
// and _NET_WM_NAME only when Xlib can convert the text in the process's locale: in the "C"
// locale, or any locale that is not installed, it cannot, so "—" reached the desktop as "â".
// The game writes both properties itself, in encodings that depend on no locale
// (x_caption.h); this part, free of X and SDL, makes their bytes.
#pragma once

#include <string>
#include <string_view>

namespace quorvane::app {

struct XCaption {
    // _NET_WM_NAME, typed UTF8_STRING: the text, always valid UTF-8.
    std::string utf8;
    // WM_NAME for window managers that read only that: Latin-1 typed STRING when every
    // character has a Latin-1 byte, else COMPOUND_TEXT (Latin-1 as it is, every other
    // character in a UTF-8 segment, as Xlib itself writes it in a UTF-8 locale).
    std::string name;
    bool compoundText = false;
};

// Both properties for a caption given in UTF-8. A byte that starts no valid UTF-8 sequence
// becomes U+FFFD; control characters (C0, DEL, C1) become spaces, as neither property may
// hold them.
XCaption xCaption(std::string_view text);

} // namespace quorvane::app
