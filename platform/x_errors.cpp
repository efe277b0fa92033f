/*
 * Installs, once per process at most, an X error handler that drops BadWindow replies to SendEvent
 * and passes every other error on to the handler it replaced.
 */
#include "platform/x_errors.h"

#if QUORVANE_HAVE_XLIB
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace quorvane::app {

#if QUORVANE_HAVE_XLIB

namespace {

XErrorHandler previousHandler = nullptr;

int handleXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent)
        return 0;
    // With no handler there before, the other errors are ignored as well.
    return previousHandler ? previousHandler(display, error) : 0;
}

} // namespace

void installXErrorHandler() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    previousHandler = XSetErrorHandler(handleXError);
}

#else

void installXErrorHandler() {}

#endif

} // namespace quorvane::app
