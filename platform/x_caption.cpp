/*
 * Gives an SDL window its caption, then on X11 writes the two name properties again with the bytes
 * xCaption makes, so that what the desktop shows depends on no locale. SDL's title is set first,
 * and the X writes replace what it put there; XFlush sends them to the server at once.
 */
#include "platform/x_caption.h"

#include "platform/window_caption.h"

#if QUORVANE_HAVE_XLIB
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace quorvane::app {

void setWindowCaption(SDL_Window* window, const char* caption) {
    if (!window)
        return;
    SDL_SetWindowTitle(window, caption);
#if QUORVANE_HAVE_XLIB && defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Only an X11 window has these properties; anywhere else SDL's title alone stands.
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    const XCaption text = xCaption(caption);
    const auto put = [&](Atom property, Atom type, const std::string& bytes) {
        XChangeProperty(display, xwindow, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size()));
    };
    put(XInternAtom(display, "_NET_WM_NAME", False), XInternAtom(display, "UTF8_STRING", False),
        text.utf8);
    put(XA_WM_NAME, text.compoundText ? XInternAtom(display, "COMPOUND_TEXT", False) : XA_STRING,
        text.name);
    XFlush(display);
#endif
}

} // namespace quorvane::app
