#include "platform/window.h"

#include "assets/assets.h"
#include "platform/gamepads.h"
#include "platform/window_fit.h"
#include "platform/x_caption.h"
#include "platform/x_errors.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <thread>
#include <unistd.h>
#include <utility>

namespace quorvane::app {

namespace {

// A desktop to open the window on: an X display or a Wayland compositor.
bool displayAround() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

// The renderer. The picture is small: at scales 1 and 2 the plain software renderer, which
// copies into the window without any graphics stack, costs the least time and memory on
// every desktop (and keeps a software OpenGL out of the process). Larger windows are left to
// SDL's accelerated choice, which stretches on the graphics card. SDL_RENDER_DRIVER, when
// set, decides instead.
SDL_Renderer* createRenderer(SDL_Window* window, int scale) {
    const char* chosen = std::getenv("SDL_RENDER_DRIVER");
    if (scale <= 2 && !(chosen && *chosen)) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE))
            return r;
        // No window surface of its own on this desktop: take what SDL offers.
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    }
    return SDL_CreateRenderer(window, -1, 0);
}

// SIGHUP (the terminal the game was started from went away) ends the game as SIGTERM does:
// SDL turns SIGTERM into SDL_QUIT, so the hang-up is passed on as one.
void hangUp(int) {
    const int saved = errno;
    ::kill(::getpid(), SIGTERM);
    errno = saved;
}

WindowKey windowKeyOf(const SDL_KeyboardEvent& key) {
    const SDL_Scancode scancode = key.keysym.scancode;
    const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
    if (scancode == SDL_SCANCODE_F11 || (enter && (key.keysym.mod & KMOD_ALT) != 0))
        return WindowKey::fullscreen;
    if (scancode == SDL_SCANCODE_M)
        return WindowKey::mute;
    return WindowKey::none;
}

} // namespace

Window::Window(const Picture& image, MainThreadQueue& work, WindowListener& listener,
               std::ostream& err, std::function<void(const char*)> mark)
    : image_(&image), work_(work), listener_(listener), err_(err), mark_(std::move(mark)),
      events_(std::make_unique<SdlEventSource>(work,
                                               [this](const SDL_Event& event) { handle(event); })) {
}

Window::~Window() {
    destroy();
    pads_.reset();
    quit();
}

bool Window::open(const WindowStart& start, const std::function<void()>& alongside) {
    // The work beside runs while SDL opens the window; the environment is changed only while
    // the game is the only thread.
    setEnvironment(start.applicationName);
    std::thread beside(alongside);
    const bool opened = openWindow(start);
    beside.join();
    restoreEnvironment();
    return opened;
}

bool Window::openWindow(const WindowStart& start) {
    // The name the desktop shows for the program. The X11 window class carries it (the
    // desktop entry's StartupWMClass matches it); under Wayland the application id names the
    // desktop entry, whose Name is the same text.
    // (The environment's part is set by setEnvironment, before any other thread runs.)
    SDL_SetHint(SDL_HINT_APP_NAME, start.applicationName);
    // A small window among others: no need to push the desktop's compositor aside.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Whole pixels, never smeared.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");

    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const bool driverChosen = driver && *driver;
    if (!driverChosen && !displayAround()) {
        err_ << "quorvane: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not "
                "set)"
             << std::endl;
        return false;
    }
    installXErrorHandler(); // before SDL takes the handler it finds
    // Keeping the screen saver off is a D-Bus call: made after the first picture
    // (keepScreenSaverOff), not in SDL's start-up.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        err_ << "quorvane: cannot open a window: " << SDL_GetError() << std::endl;
        return false;
    }
    mark_("video");
    // After SDL_Init, which set up SIGTERM; left alone when SIGHUP was ignored at start, as
    // under nohup.
    struct sigaction hangUpNow {};
    if (::sigaction(SIGHUP, nullptr, &hangUpNow) == 0 && hangUpNow.sa_handler == SIG_DFL) {
        struct sigaction passOn {};
        passOn.sa_handler = hangUp;
        sigemptyset(&passOn.sa_mask);
        passOn.sa_flags = SA_RESTART;
        hangUpHandled_ = ::sigaction(SIGHUP, &passOn, nullptr) == 0;
    }
    // SDL falls back to drawing into memory when no display answers; a window nobody can
    // see would leave the program running blind, so only take that when it was asked for.
    const std::string current = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!driverChosen && (current == "offscreen" || current == "dummy" || current == "evdev")) {
        err_ << "quorvane: no display to open the window on" << std::endl;
        return false;
    }
    if (!work_.init()) {
        err_ << "quorvane: " << SDL_GetError() << std::endl;
        return false;
    }
    const int width = image_->width();
    const int height = image_->height();
    maxScale_ = start.maxScale;
    fit_ = start.fit;
    const int scale = startScale(start);
    // Any size the player gives it, maximised or fullscreen on the desktop's resolution.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
    if (start.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(start.caption.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, width * scale, height * scale, flags);
    if (!window_) {
        err_ << "quorvane: cannot open a window: " << SDL_GetError() << std::endl;
        return false;
    }
    SDL_SetWindowMinimumSize(window_, width, height);
    renderer_ = createRenderer(window_, start.fullscreen ? start.maxScale : scale);
    if (!renderer_) {
        err_ << "quorvane: cannot draw in the window: " << SDL_GetError() << std::endl;
        return false;
    }
    // The picture keeps its shape and grows by whole pixels only, on any display density:
    // repaint places it.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    if (!texture_) {
        err_ << "quorvane: cannot draw in the window: " << SDL_GetError() << std::endl;
        return false;
    }
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    mark_("renderer");
    // The caption SDL gave the window, written again so that it reads right on every
    // desktop (after the renderer, which may have made the window anew).
    setCaption(start.caption);
    setIcon();
    // Typing into an input method must never swallow the players' keys.
    SDL_StopTextInput();
    return true;
}

int Window::startScale(const WindowStart& start) {
    // The largest scale at which the window fits the display's usable area; one asked for
    // is lowered to it.
    int fitting = start.maxScale;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        fitting =
            fittingScale(usable.w, usable.h, image_->width(), image_->height(), start.maxScale);
    const ScaleChoice choice = chooseScale(start.scale, fitting);
    if (choice.lowered)
        err_ << "quorvane: at scale " << *start.scale << " the window would not fit the screen ("
             << usable.w << "x" << usable.h << "); scale " << choice.scale << " instead"
             << std::endl;
    scale_ = choice.scale;
    return choice.scale;
}

void Window::setEnvironment(const char* applicationName) {
    // Only while the game is the only thread: the environment is no thread's to change later.
    setenv("SDL_VIDEO_X11_WMCLASS", applicationName, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "quorvane", 0);
    // SDL's start-up opens an input method, which on X11 parses the locale's table of compose
    // sequences, thousands of lines, before the first picture. The game reads keys by
    // position and never takes text: its input method opens with an empty table. The
    // player's own setting is back once SDL has started (restoreEnvironment), for the
    // programs the game starts.
    const char* composeFile = std::getenv("XCOMPOSEFILE");
    playersComposeFile_ = composeFile ? std::optional<std::string>(composeFile) : std::nullopt;
    setenv("XCOMPOSEFILE", "/dev/null", 1);
    // Without a session bus, SDL's D-Bus start-up would have libdbus try to start one
    // (dbus-launch, looked for along the PATH): a bus of the game's own would serve nothing.
    // An address that names no bus lets it give up at once.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    noSessionBus_ = !bus || !*bus;
    if (noSessionBus_)
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

void Window::restoreEnvironment() {
    if (playersComposeFile_)
        setenv("XCOMPOSEFILE", playersComposeFile_->c_str(), 1);
    else
        unsetenv("XCOMPOSEFILE");
    if (noSessionBus_)
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void Window::setIcon() {
    const auto bytes = assets::find("icon");
    if (bytes.empty())
        return;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw)
        return;
    if (SDL_Surface* icon = SDL_LoadBMP_RW(rw, 1)) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
}

void Window::keepScreenSaverOff() {
    SDL_DisableScreenSaver();
}

void Window::setCaption(const std::string& caption) {
    if (window_)
        setWindowCaption(window_, caption.c_str());
}

bool Window::setFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        err_ << "quorvane: cannot " << (on ? "go" : "leave") << " fullscreen: " << SDL_GetError()
             << std::endl;
        return false;
    }
    return true;
}

bool Window::filled() const {
    return window_ &&
           (SDL_GetWindowFlags(window_) &
            (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED)) != 0;
}

void Window::rememberScale() {
    // A window the player resized keeps its new scale; fullscreen and maximised sizes are
    // the desktop's, not a scale.
    if (!window_ || filled())
        return;
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (awaitedScale_) {
        // The scale the game set: reached, or asked for again (the desktop may have answered
        // an earlier request, such as leaving fullscreen, after it) a few times at most.
        constexpr int tries = 3;
        const int awaited = *awaitedScale_;
        if (width == image_->width() * awaited && height == image_->height() * awaited) {
            awaitedScale_.reset();
            return;
        }
        if (awaitedTries_ < tries) {
            askAwaitedScale();
            return;
        }
        awaitedScale_.reset(); // the desktop will not have it: what it gives counts
    }
    const int scale =
        std::min(placePicture(width, height, image_->width(), image_->height()).scale, maxScale_);
    if (scale == scale_)
        return;
    scale_ = scale;
    listener_.scaleChosen(scale);
}

int Window::largestScale() const {
    SDL_Rect usable{};
    const int display = window_ ? std::max(SDL_GetWindowDisplayIndex(window_), 0) : 0;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0)
        return maxScale_;
    return fittingScale(usable.w, usable.h, image_->width(), image_->height(), maxScale_);
}

bool Window::setScale(int scale) {
    if (!window_) {
        err_ << "quorvane: cannot change the window's scale: the window is not open" << std::endl;
        return false;
    }
    scale = std::clamp(scale, 1, largestScale());
    scale_ = scale;
    awaitedTries_ = 0;
    if (filled()) {
        awaitedScale_ = scale; // for when it is a window again
        return true;
    }
    awaitedScale_ = scale;
    askAwaitedScale();
    return true;
}

void Window::askAwaitedScale() {
    const int scale = *awaitedScale_;
    ++awaitedTries_;
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (width != image_->width() * scale || height != image_->height() * scale) {
        resizeTo(scale);
        SDL_GetWindowSize(window_, &width, &height); // what the desktop made of it
    }
    // Once there, the size's news (which may come later, or not at all when nothing changed)
    // is no player's choice: it gives the scale set.
    if (width == image_->width() * scale && height == image_->height() * scale)
        awaitedScale_.reset();
}

void Window::resizeTo(int scale) {
    const int width = image_->width() * scale;
    const int height = image_->height() * scale;
    int x = 0, y = 0, oldWidth = 0, oldHeight = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &oldWidth, &oldHeight);
    // The middle stays where it was, unless the window would then leave the usable area.
    x += (oldWidth - width) / 2;
    y += (oldHeight - height) / 2;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &usable) == 0) {
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0)
            top = left = bottom = right = 0;
        const int firstX = usable.x + left;
        const int firstY = usable.y + top;
        x = std::clamp(x, firstX, std::max(firstX, usable.x + usable.w - right - width));
        y = std::clamp(y, firstY, std::max(firstY, usable.y + usable.h - bottom - height));
    }
    SDL_SetWindowSize(window_, width, height);
    SDL_SetWindowPosition(window_, x, y);
}

void Window::setFit(FitMode fit) {
    fit_ = fit;
    repaint();
}

void Window::present() {
    if (!shown_) {
        shown_ = true;
        SDL_ShowWindow(window_);
        mark_("shown");
    }
    repaint();
}

void Window::repaint() {
    if (!renderer_ || !texture_)
        return;
    SDL_UpdateTexture(texture_, nullptr, image_->row(0),
                      static_cast<int>(image_->width() * sizeof(Pixel)));
    // In a window of the player's size, the largest whole-number scale that fits its pixels
    // (HiDPI included), centred, black around it; fullscreen or maximised, the fit asked for.
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const SharpPlacement fit = fitPicture(width, height, image_->width(), image_->height(),
                                          filled() ? fit_ : FitMode::whole);
    const SDL_Rect target{fit.placed.x, fit.placed.y, fit.placed.width, fit.placed.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (!fit.smooth || !drawEnlarged(fit.enlarged))
        SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    else
        SDL_RenderCopy(renderer_, enlarged_, nullptr, &target);
    SDL_RenderPresent(renderer_);
}

bool Window::drawEnlarged(int scale) {
    if (enlarged_ && enlargedScale_ != scale) {
        SDL_DestroyTexture(enlarged_);
        enlarged_ = nullptr;
    }
    if (!enlarged_) {
        enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                      image_->width() * scale, image_->height() * scale);
        if (!enlarged_)
            return false; // no target textures here: the whole-number picture, unsmoothed
        SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
        enlargedScale_ = scale;
    }
    if (SDL_SetRenderTarget(renderer_, enlarged_) != 0)
        return false;
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    return true;
}

bool Window::openPads(PadListener& listener, std::array<std::string, 2> fixed,
                      std::function<void(const PadNews&)> note) {
    pads_ = std::make_unique<Gamepads>(listener, std::move(fixed), std::move(note));
    std::string error;
    if (!pads_->open(error)) {
        err_ << "quorvane: no gamepads: " << error << std::endl;
        pads_.reset();
        return false;
    }
    return true;
}

void Window::takeText(bool on) {
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void Window::closePads() {
    pads_.reset();
}

std::vector<std::string> Window::padNames() const {
    return pads_ ? pads_->names() : std::vector<std::string>{};
}

void Window::fixPads(std::array<std::string, 2> fixed) {
    if (pads_)
        pads_->fix(std::move(fixed));
}

void Window::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        listener_.quitAsked();
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        listener_.keyEvent(KeyEvent{event.key.keysym.scancode, event.type == SDL_KEYDOWN,
                                    event.key.repeat != 0, windowKeyOf(event.key)});
        break;
    case SDL_TEXTINPUT:
        listener_.textTyped(
            std::string(event.text.text, strnlen(event.text.text, sizeof event.text.text)));
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
            repaint();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            repaint();
            rememberScale();
            break;
        case SDL_WINDOWEVENT_RESTORED:
            // No longer maximised: a scale set meanwhile is asked for now.
            if (awaitedScale_)
                rememberScale();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            listener_.focusLost();
            break;
        default:
            break;
        }
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        repaint();
        break;
    default:
        if (pads_)
            pads_->handle(event);
        break;
    }
}

void Window::destroy() {
    if (!window_)
        return;
    if (enlarged_)
        SDL_DestroyTexture(enlarged_);
    if (texture_)
        SDL_DestroyTexture(texture_);
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    enlarged_ = nullptr;
    enlargedScale_ = 0;
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    mark_("closed");
}

void Window::quit() {
    if (hangUpHandled_) {
        std::signal(SIGHUP, SIG_DFL); // SDL_Quit gives SIGTERM back too
        hangUpHandled_ = false;
    }
    if (SDL_WasInit(0) != 0)
        SDL_Quit();
}

} // namespace quorvane::app
