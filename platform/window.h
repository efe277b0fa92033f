// The game's window on SDL2, and nothing of the game: SDL's start-up with the environment
// around it, the window with its renderer and texture, the picture scaled by whole pixels and
// centred, fullscreen, the caption, the pads, and SDL's events turned into the few the game
// takes (keys by their place on the keyboard, the focus lost, a new scale, the close).
#pragma once

#include "platform/event_source.h"
#include "platform/keymap.h"
#include "platform/main_thread.h"
#include "platform/pad_listener.h"
#include "platform/window_fit.h"
#include "presentation/picture.h"

#include <array>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace quorvane::app {

class Gamepads;

// The window's own keys, never the game's: F11 and Alt+Enter for fullscreen, M for the mute.
enum class WindowKey { none, fullscreen, mute };

struct KeyEvent {
    PhysicalKey key;
    bool down = false;
    bool repeat = false; // a held key's further presses
    WindowKey windowKey = WindowKey::none;
};

// What the window's events ask of the game.
class WindowListener {
  public:
    virtual ~WindowListener() = default;
    // The desktop closed the window, or a signal asked the program to stop.
    virtual void quitAsked() = 0;
    virtual void keyEvent(const KeyEvent& key) = 0;
    virtual void focusLost() = 0;
    // The player resized the window to another whole-number scale (neither fullscreen nor
    // maximised, whose sizes are the desktop's).
    virtual void scaleChosen(int scale) = 0;
    // Text typed while the window takes text (takeText), in UTF-8.
    virtual void textTyped(const std::string& /*text*/) {}
};

struct WindowStart {
    const char* applicationName; // the name the desktop shows for the program
    std::string caption;
    std::optional<int> scale; // asked for, lowered to fit; nothing: the largest that fits
    int maxScale;
    bool fullscreen = false;
    // How the picture fills a fullscreen or maximised window (window_fit.h); a window of the
    // player's own size keeps the whole-number scale that fits it.
    FitMode fit = FitMode::sharp;
};

class Window {
  public:
    // `image`: the picture shown, at one address for the window's life. `mark`: the moments
    // of the start and the end, for the measuring log.
    Window(const Picture& image, MainThreadQueue& work, WindowListener& listener, std::ostream& err,
           std::function<void(const char*)> mark);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Starts SDL and opens the window, hidden (present shows it), while `alongside` runs on a
    // thread of its own. False with the reason told.
    bool open(const WindowStart& start, const std::function<void()>& alongside);
    bool isOpen() const { return window_ != nullptr; }
    // The scale chosen at the start, then the one the player resized to.
    int scale() const { return scale_; }
    // The window is up with its first picture.
    bool shown() const { return shown_; }

    // Shows the picture; the first call shows the window.
    void present();
    // Shows this picture in place of the one given at the start, until the next call (a
    // picture with something drawn over the game's own); it must live until then.
    void present(const Picture& picture) {
        image_ = &picture;
        present();
    }
    void repaint();
    void setCaption(const std::string& caption);
    // False with the reason told.
    bool setFullscreen(bool on);
    // The largest whole-number scale whose window fits the display's usable area now (at
    // least 1, at most the maxScale given at the start).
    int largestScale() const;
    // Resizes a window that is neither fullscreen nor maximised to the scale (clamped to
    // 1..largestScale()), keeping its middle where it was as far as the display allows; the
    // scale is scale() from now on, never told back as the player's (scaleChosen). Fullscreen
    // or maximised, the scale is kept for when the window is a window again. False with the
    // reason told when there is no window.
    bool setScale(int scale);
    // How the picture fills a fullscreen or maximised window, from now on (drawn again at
    // once).
    void setFit(FitMode fit);
    // Whether typing gives text (textTyped) beside the keys: on while a field is edited only,
    // so that an input method never swallows the players' keys.
    void takeText(bool on);
    // The screen saver stays off while the game runs.
    void keepScreenSaverOff();

    // SDL's game controller subsystem: the pads' events go to `listener` from now on. False
    // with the reason told.
    bool openPads(PadListener& listener, std::array<std::string, 2> fixed,
                  std::function<void(const PadNews&)> note);
    void closePads();
    // The names of the pads connected now, in the order they connected (empty when the pads
    // are not open).
    std::vector<std::string> padNames() const;
    // The pad fixed to each player, by name or GUID (empty: the order of connection), changed
    // at once: held controls are released and the pads given to the players again as if
    // plugged in anew (Gamepads::fix; the news told of the pads whose player changed).
    void fixPads(std::array<std::string, 2> fixed);

    // SDL's queue, with the work handed over from other threads, for the loop.
    EventSource& events() { return *events_; }

    // The window, its renderer and texture, at once.
    void destroy();
    // SDL itself, once nothing else needs it.
    void quit();

  private:
    bool openWindow(const WindowStart& start);
    int startScale(const WindowStart& start);
    void setEnvironment(const char* applicationName);
    void restoreEnvironment();
    void setIcon();
    void handle(const SDL_Event& event);
    void rememberScale();
    // Fullscreen or maximised: the desktop's size, not a scale.
    bool filled() const;
    // Asks the desktop for the window at the scale, its middle kept inside the usable area.
    void resizeTo(int scale);
    // Asks the desktop for awaitedScale_ once more; forgets it once the window has it.
    void askAwaitedScale();
    // Draws the picture into enlarged_ at `scale`, block by block; false when it cannot.
    bool drawEnlarged(int scale);

    const Picture* image_; // the picture shown: the one given at the start, or the last presented
    MainThreadQueue& work_;
    WindowListener& listener_;
    std::ostream& err_;
    std::function<void(const char*)> mark_;
    std::unique_ptr<SdlEventSource> events_;
    std::unique_ptr<Gamepads> pads_;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    // The sharp fit's enlargement, drawn block by block before it is shrunk smoothly; made
    // again when the enlargement changes.
    SDL_Texture* enlarged_ = nullptr;
    int enlargedScale_ = 0;
    FitMode fit_ = FitMode::sharp;
    int scale_ = 1; // the window's scale when it is neither fullscreen nor maximised
    // A scale the game set that the window has not reached yet (setScale while fullscreen or
    // maximised, or a resize the desktop has not answered): sizes seen meanwhile are not the
    // player's choice. Asked again a few times at most.
    std::optional<int> awaitedScale_;
    int awaitedTries_ = 0;
    int maxScale_ = 1;
    bool shown_ = false;
    std::optional<std::string> playersComposeFile_; // XCOMPOSEFILE as the game found it
    bool noSessionBus_ = false;                     // DBUS_SESSION_BUS_ADDRESS was unset
    bool hangUpHandled_ = false; // SIGHUP is passed on as SIGTERM while the window is open
};

} // namespace quorvane::app
