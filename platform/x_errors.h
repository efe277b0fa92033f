// The X server's error replies that the game lets pass.
//
// SDL wakes its own event wait by sending a message to the window over a second connection
// to the X server, for every event that comes in while it waits. When the key that ends the
// game is such an event, that wake-up may reach the server only after the window has been
// destroyed on the way out; the server then answers with an error, which SDL reads when it
// closes that connection, and Xlib's default handler would end the program there with
// status 1. The error is harmless: a wake-up for a window that is gone.
#pragma once

namespace quorvane::app {

// Installs the game's X error handler, before the video subsystem starts (SDL keeps the
// handler it finds and puts it back when it closes its connections). A wake-up sent to a
// window that is gone is let pass; every other error goes on to the handler that was there
// before, Xlib's default. Does nothing where the game is built without Xlib.
void installXErrorHandler();

} // namespace quorvane::app
