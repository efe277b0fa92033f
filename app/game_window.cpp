#include "app/game_window.h"

#include "app/event_loop.h"
#include "assets/assets.h"
#include "platform/desktop.h"
#include "platform/keymap.h"
#include "platform/window_fit.h"
#include "platform/x_caption.h"
#include "platform/x_errors.h"
#include "presentation/pictures.h"
#include "update/host.h"

#include "platform/sound.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quorvane::app {

namespace {

TimerSchedule::time_point steadyNow() {
    return TimerSchedule::clock::now();
}

constexpr const char* soundBoxCaption = "Quorvane " QUORVANE_VERSION ": sound";

// The game's own executable, started again to show a box.
constexpr const char* ownExecutable = "/proc/self/exe";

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

constexpr std::uint16_t spaceKey = 0x20;

// The computer player's level of the same name.
ai::Level aiLevel(settings::ComputerLevel level) {
    ai::Level named = ai::Level::normal;
    ai::parseLevel(settings::computerLevelName(level), named);
    return named;
}

constexpr int imageWidth = Painter::imageWidth;
constexpr int imageHeight = Painter::imageHeight;

} // namespace

TickLog::TickLog(const char* path) {
    if (path && *path)
        file_ = std::fopen(path, "w");
}

TickLog::~TickLog() {
    if (file_)
        std::fclose(file_);
}

void TickLog::write(const char* what) {
    if (!file_)
        return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    std::fprintf(file_, "%s %lld\n", what, static_cast<long long>(ns));
    std::fflush(file_);
}

GameWindow::GameWindow(const Options& options, const settings::Settings& settings,
                       settings::SettingsFile* settingsFile, std::ostream& err,
                       std::unique_ptr<Playback> playback)
    : options_(options), settings_(settings), settingsFile_(settingsFile), err_(err),
      log_(std::getenv("QUORVANE_TICK_LOG")),
      replayFiles_(replayFolder(), err, settings.replaysKeep), playback_(std::move(playback)),
      online_(
          options.online == Options::Online::none
              ? nullptr
              : std::make_unique<OnlineWindow>(
                    options.online == Options::Online::host, options.endpoint, settings.inputDelay,
                    OnlineWindow::Outputs{
                        *this, *this, replayFiles_, err,
                        [this](std::function<void()> work) { mainThread_.post(std::move(work)); },
                        [this] { showCaption(); }, [this] { running_ = false; },
                        [this] {
                            painter_.showWaiting(false);
                            painter_.drawMenuOrHelp();
                        },
                        ownExecutable})),
      timers_(windowTimers(steadyNow)) {
    log_.write("start");
    recorder_.attach(screens_);
    painter_.present = [this] { present(); };
    if (playback_) {
        // The replay's requests: its pictures and sounds are the window's; its timers are
        // its own, the window paces it.
        playback_->sim.host.drawing = this;
        playback_->sim.host.sound = this;
    }
    for (const std::string& line : keys_.apply(settings_.keys))
        err_ << "quorvane: settings: " << line << std::endl;
    // Two players or the computer: the command line's choice, else the one last made.
    const bool computerPlays = options_.computer      ? true
                               : options_.computerOff ? false
                                                      : settings_.computerPlays;
    if (options_.computer && *options_.computer != settings_.computerLevel) {
        settings_.computerLevel = *options_.computer;
        opponentToSave_ = true;
    }
    if (computerPlays != settings_.computerPlays) {
        settings_.computerPlays = computerPlays;
        opponentToSave_ = true;
    }
    if (online_)
        painter_.showWaiting(true);
    else if (!playback_)
        showOpponent();
}

GameWindow::~GameWindow() {
    closeAll();
}

bool GameWindow::openWindow() {
    // The name the desktop shows for the program. The X11 window class carries it (the
    // desktop entry's StartupWMClass matches it); under Wayland the application id names the
    // desktop entry, whose Name is the same text.
    // (The environment's part is set by setEnvironment, before any other thread runs.)
    SDL_SetHint(SDL_HINT_APP_NAME, applicationName);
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
    if (!initVideo()) {
        err_ << "quorvane: cannot open a window: " << SDL_GetError() << std::endl;
        return false;
    }
    log_.write("video");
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
    if (!mainThread_.init()) {
        err_ << "quorvane: " << SDL_GetError() << std::endl;
        return false;
    }
    const int scale = startScale();
    // Any size the player gives it, maximised or fullscreen on the desktop's resolution.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
    if (settings_.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(caption().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               imageWidth * scale, imageHeight * scale, flags);
    if (!window_) {
        err_ << "quorvane: cannot open a window: " << SDL_GetError() << std::endl;
        return false;
    }
    SDL_SetWindowMinimumSize(window_, imageWidth, imageHeight);
    renderer_ = createRenderer(window_, settings_.fullscreen ? maxScale : scale);
    if (!renderer_) {
        err_ << "quorvane: cannot draw in the window: " << SDL_GetError() << std::endl;
        return false;
    }
    // The picture keeps its shape and grows by whole pixels only, on any display density:
    // repaint places it.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 imageWidth, imageHeight);
    if (!texture_) {
        err_ << "quorvane: cannot draw in the window: " << SDL_GetError() << std::endl;
        return false;
    }
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    log_.write("renderer");
    // The caption SDL gave the window, written again so that it reads right on every
    // desktop (after the renderer, which may have made the window anew).
    showCaption();
    setIcon();
    // Typing into an input method must never swallow the players' keys.
    SDL_StopTextInput();
    return true;
}

bool GameWindow::initVideo() {
    // Keeping the screen saver off is a D-Bus call: made after the first picture
    // (afterFirstPicture), not in SDL's start-up.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    return SDL_Init(SDL_INIT_VIDEO) == 0;
}

void GameWindow::setEnvironment() {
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

void GameWindow::restoreEnvironment() {
    if (playersComposeFile_)
        setenv("XCOMPOSEFILE", playersComposeFile_->c_str(), 1);
    else
        unsetenv("XCOMPOSEFILE");
    if (noSessionBus_)
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void GameWindow::afterFirstPicture() {
    // The screen saver stays off while the game runs, as SDL would have it.
    SDL_DisableScreenSaver();
    if (scaleToSave_) {
        scaleToSave_ = false;
        saveSetting("window", "scale", settings::tomlValue(windowScale_));
    }
    if (opponentToSave_) {
        opponentToSave_ = false;
        if (options_.computer)
            saveSetting("computer", "level", settings::tomlValue(settings_.computerLevel));
        saveSetting("computer", "player2", settings::tomlValue(settings_.computerPlays));
    }
    // The window's first activation, now that it shows: it starts the update check, in the
    // next pass of the loop. No update question while a replay is watched or online: the
    // battle there is not the window's own to keep from its box.
    if (online_)
        online_->start(steadyNow());
    else if (!playback_)
        mainThread_.post([this] { screens_.windowActivated(); });
}

void GameWindow::setIcon() {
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

void GameWindow::destroyWindow() {
    if (!window_)
        return;
    if (texture_)
        SDL_DestroyTexture(texture_);
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    log_.write("closed");
}

void GameWindow::closeAll() {
    if (closed_)
        return;
    closed_ = true;
    // The window goes first: what is left to do is the process's own, never the player's
    // to wait for.
    destroyWindow();
    // A request in flight or a box still open must not hold up the end.
    stopUpdate();
    log_.write("update stopped");
    pads_.reset();
    if (soundBox_)
        soundBox_->stop();
    log_.write("boxes stopped");
    sound::shutdownSounds();
    log_.write("sound stopped");
    if (hangUpHandled_) {
        std::signal(SIGHUP, SIG_DFL); // SDL_Quit gives SIGTERM back too
        hangUpHandled_ = false;
    }
    if (SDL_WasInit(0) != 0)
        SDL_Quit();
    log_.write("end");
}

int GameWindow::run() {
    // The timers exist with the window; only the start-up timer is on at creation.
    timers_.setEnabled(TimerId::startup, true);
    // Every picture is decoded on a thread of its own while SDL opens the window: each takes
    // a few milliseconds of the start, and neither needs the other (decoding uses SDL's
    // surfaces only, never its video).
    setEnvironment();
    std::exception_ptr pictureFailure;
    std::thread pictures([this, &pictureFailure] {
        try {
            painter_.loadPictures();
        } catch (const PictureError&) {
            pictureFailure = std::current_exception();
        }
    });
    const bool opened = openWindow();
    pictures.join();
    restoreEnvironment();
    if (!opened)
        return 1;
    log_.write("window");
    if (pictureFailure) {
        try {
            std::rethrow_exception(pictureFailure);
        } catch (const PictureError& e) {
            err_ << "quorvane: " << e.what() << std::endl;
            return 1;
        }
    }

    // The menu screen with entry 1 selected.
    screens_.openMenu();
    log_.write("created");

    // The window shows with its first picture, the menu, which the start-up timer draws in
    // the loop's first pass (present shows the window).
    running_ = true;
    loop();
    // The window closed or a signal came: the window goes at once, whatever is left to do
    // (a farewell owed online included). A match being played ends its replay here.
    destroyWindow();
    recorder_.finish();
    if (online_) {
        online_->close(steadyNow());
        exitStatus_ = online_->exitStatus();
    }
    closeAll();
    return exitStatus_;
}

void GameWindow::loop() {
    SdlEventSource events(mainThread_, [this](const SDL_Event& event) { handle(event); });
    // An online match's frames fall due beside the timers.
    const LoopDeadline online{[this] { return online_->nextDeadline(); },
                              [this] { onlineUpdate(); }};
    runEventLoop(
        timers_, events, [this] { return running_; }, [this](TimerId timer) { fire(timer); },
        online_ ? &online : nullptr);
}

void GameWindow::onlineUpdate() {
    online_->update(steadyNow());
}

void GameWindow::onlineKey(const SDL_KeyboardEvent& key) {
    // Online, both key sets steer the local player; Esc, Enter and F10 go to both machines.
    const bool down = key.type == SDL_KEYDOWN;
    if (down && windowKey(key))
        return;
    const SDL_Scancode scancode = key.keysym.scancode;
    if (const std::optional<PlayerControl> control = keys_.controlOf(scancode)) {
        const int source = LocalControls::keySet(control->player);
        if (down)
            online_->controlDown(source, control->control);
        else
            online_->controlUp(source, control->control);
    }
    if (down)
        online_->screenKey(virtualKeyOf(scancode), steadyNow());
    onlineUpdate();
}

void GameWindow::fire(TimerId timer) {
    if (timer == TimerId::gameTick)
        log_.write("tick");
    else if (timer == TimerId::roundClock)
        log_.write("second");
    if (playback_ && timer == TimerId::gameTick) {
        // A replay: the next tick of the script, with what comes before it.
        if (!playback_->step()) {
            timers_.setEnabled(TimerId::gameTick, false);
            showReplayState();
        }
        return;
    }
    recorder_.timerFired(timer);
    if (playback_ && timer == TimerId::startup) {
        // The first picture is up: the replay begins, unless Space came first.
        timers_.setEnabled(TimerId::gameTick, !replayPaused_);
    }
    askWhenFree(); // the round result leaves the battle
}

std::string GameWindow::caption() const {
    std::string text = windowCaption;
    if (online_)
        return text + " \u2014 " + online_->caption();
    if (!playback_)
        return text;
    std::string name = std::filesystem::path(options_.replay).stem().string();
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    text += " \u2014 replay " + name;
    if (playback_->ended())
        text += " (end)";
    else if (replayPaused_)
        text += " (paused)";
    else if (replayFast_)
        text += " (4\u00D7)";
    return text;
}

void GameWindow::showReplayState() {
    showCaption();
}

void GameWindow::showCaption() {
    if (window_)
        setWindowCaption(window_, caption().c_str());
}

void GameWindow::setReplaySpeed(bool fast) {
    if (fast == replayFast_)
        return;
    replayFast_ = fast;
    const TimerSchedule::duration tick = gameTickInterval;
    timers_.setInterval(TimerId::gameTick, fast ? tick / 4 : tick);
    if (timers_.enabled(TimerId::gameTick)) {
        // The new pace at once, from a full interval.
        timers_.setEnabled(TimerId::gameTick, false);
        timers_.setEnabled(TimerId::gameTick, true);
    }
    showReplayState();
}

void GameWindow::replayKey(const SDL_KeyboardEvent& event) {
    // Watching a replay, the keys steer the watching only: Esc leaves, Space pauses and
    // resumes, the right arrow plays four times as fast while it is held.
    const bool down = event.type == SDL_KEYDOWN;
    const std::uint16_t key = virtualKeyOf(event.keysym.scancode);
    if (key == vk::escape && down) {
        running_ = false;
    } else if (key == vk::right) {
        setReplaySpeed(down);
    } else if (key == spaceKey && down && event.repeat == 0 && !playback_->ended()) {
        replayPaused_ = !replayPaused_;
        if (menuShown_) // before that, the end of start-up starts the playing
            timers_.setEnabled(TimerId::gameTick, !replayPaused_);
        showReplayState();
    }
}

void GameWindow::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        // The desktop closed the window, or a signal asked us to stop: as the menu's exit,
        // there is nothing to save.
        running_ = false;
        break;
    case SDL_KEYDOWN:
        if (playback_)
            replayKey(event.key);
        else if (online_)
            onlineKey(event.key);
        else
            handleKeyDown(event.key);
        break;
    case SDL_KEYUP:
        if (playback_)
            replayKey(event.key);
        else if (online_)
            onlineKey(event.key);
        else
            handleKeyUp(event.key);
        break;
    case SDL_WINDOWEVENT:
        handleWindowEvent(event.window);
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

void GameWindow::handleKeyDown(const SDL_KeyboardEvent& key) {
    // While the update check's question is open the window takes no keys, as under a modal
    // box. (Releases still go through: a key let go meanwhile must not stay held.)
    if (questionOpen_)
        return;
    if (windowKey(key))
        return;
    // Held keys repeat as further presses, which the screens want. A key may be a player's
    // control and a key of the screens' at once (player 2's Up and Down choose on the menu).
    const SDL_Scancode scancode = key.keysym.scancode;
    if (const std::optional<PlayerControl> control = keys_.controlOf(scancode))
        screens_.controlDown(controlledPlayer(control->player), control->control,
                             InputSource::keyboard);
    if (const std::uint16_t code = virtualKeyOf(scancode); code != 0) {
        const bool sideways = code == vk::left || code == vk::right;
        if (!(sideways && key.repeat)) // a held arrow does not flip the choice back and forth
            screenKey(code);
    }
    askWhenFree(); // the key may have left the battle
}

int GameWindow::controlledPlayer(int player) const {
    // Against the computer, both key sets and every pad play player 1.
    return settings_.computerPlays ? 1 : player;
}

void GameWindow::screenKey(std::uint16_t code) {
    const MatchState& st = screens_.st;
    // Left and Right on the menu's first entry: two players or the computer. The window's
    // own choice: the screens and the replay never see these keys.
    if (st.screen == Screen::menu && st.menuItem == 1 && (code == vk::left || code == vk::right)) {
        toggleOpponent();
        return;
    }
    if (st.screen == Screen::menu && st.menuItem == 1 && code == vk::enter) {
        // A match begins: player 2 is a fresh computer player (its replay names it), or the
        // keys'.
        computer_.reset();
        if (settings_.computerPlays) {
            const auto seed = static_cast<std::uint64_t>(
                std::chrono::steady_clock::now().time_since_epoch().count());
            computer_ = std::make_unique<ComputerSource>(2, aiLevel(settings_.computerLevel), seed);
        }
        screens_.setSource(2, computer_.get());
    }
    // The keys the screens act on go through the recorder, so that a replay holds them;
    // the players' controls are written by the recorder as they are held at each tick.
    const bool menuChoice = st.screen == Screen::menu && (code == vk::up || code == vk::down);
    if (code == vk::enter || code == vk::escape || code == vk::f10 || menuChoice)
        recorder_.screenKeyDown(code);
}

void GameWindow::toggleOpponent() {
    settings_.computerPlays = !settings_.computerPlays;
    showOpponent();
    drawMenuOrHelp();
    saveSetting("computer", "player2", settings::tomlValue(settings_.computerPlays));
}

void GameWindow::showOpponent() {
    painter_.showOpponent(settings_.computerPlays ? std::optional<int>(static_cast<int>(
                                                        aiLevel(settings_.computerLevel)))
                                                  : std::nullopt);
}

void GameWindow::pauseAsWithEscape() {
    // As Esc in a battle, and written as Esc in its replay.
    if (screens_.st.screen == Screen::battle)
        recorder_.screenKeyDown(vk::escape);
}

void GameWindow::handleKeyUp(const SDL_KeyboardEvent& key) {
    if (const std::optional<PlayerControl> control = keys_.controlOf(key.keysym.scancode))
        screens_.controlUp(controlledPlayer(control->player), control->control,
                           InputSource::keyboard);
}

bool GameWindow::windowKey(const SDL_KeyboardEvent& key) {
    // The window's own keys, never the game's: F11 and Alt+Enter for fullscreen, M for the
    // mute. A held one does not repeat.
    const SDL_Scancode scancode = key.keysym.scancode;
    const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
    const bool fullscreen =
        scancode == SDL_SCANCODE_F11 || (enter && (key.keysym.mod & KMOD_ALT) != 0);
    if (fullscreen) {
        if (!key.repeat)
            toggleFullscreen();
        return true;
    }
    if (scancode == SDL_SCANCODE_M) {
        if (!key.repeat)
            toggleMute();
        return true;
    }
    return false;
}

void GameWindow::handleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        repaint();
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        repaint();
        rememberWindowScale();
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Nobody plays a battle in a window they cannot see: it pauses, as with Esc. (Not
        // online: the other player would be stopped too.)
        if (!online_)
            pauseAsWithEscape();
        askWhenFree();
        break;
    default:
        break;
    }
}

int GameWindow::startScale() {
    // The largest scale at which the window fits the display's usable area; one asked for
    // (the command line, else the settings) is lowered to it.
    int fitting = maxScale;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        fitting = fittingScale(usable.w, usable.h, imageWidth, imageHeight, maxScale);
    const std::optional<int> asked = options_.scale ? options_.scale : settings_.scale;
    const ScaleChoice choice = chooseScale(asked, fitting);
    if (choice.lowered)
        err_ << "quorvane: at scale " << *asked << " the window would not fit the screen ("
             << usable.w << "x" << usable.h << "); scale " << choice.scale << " instead"
             << std::endl;
    windowScale_ = choice.scale;
    // The command line's scale is remembered for the next start (written after the first
    // picture: a write that reaches the disk takes its time).
    if (options_.scale && settings_.scale != choice.scale) {
        settings_.scale = choice.scale;
        scaleToSave_ = true;
    }
    return choice.scale;
}

void GameWindow::toggleFullscreen() {
    const bool on = !settings_.fullscreen;
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        err_ << "quorvane: cannot " << (on ? "go" : "leave") << " fullscreen: " << SDL_GetError()
             << std::endl;
        return;
    }
    settings_.fullscreen = on;
    saveSetting("window", "fullscreen", settings::tomlValue(on));
    repaint();
}

void GameWindow::toggleMute() {
    settings_.mute = !settings_.mute;
    sound::setVolume(settings_.volume, settings_.mute);
    saveSetting("sound", "mute", settings::tomlValue(settings_.mute));
}

void GameWindow::rememberWindowScale() {
    // A window the player resized keeps its new scale for the next start; fullscreen and
    // maximised sizes are the desktop's, not a scale.
    if (!window_ ||
        (SDL_GetWindowFlags(window_) &
         (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED)))
        return;
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    const int scale =
        std::min(placePicture(width, height, imageWidth, imageHeight).scale, maxScale);
    if (scale == windowScale_)
        return;
    windowScale_ = scale;
    settings_.scale = scale;
    saveSetting("window", "scale", settings::tomlValue(scale));
}

void GameWindow::saveSetting(std::string_view table, std::string_view key,
                             const std::string& value) {
    // A file that could not be read at start was reported then and is never written.
    if (!settingsFile_ || !settingsFile_->writable())
        return;
    std::string error;
    if (!settingsFile_->save(table, key, value, error) && !saveReported_) {
        saveReported_ = true;
        err_ << "quorvane: the settings are not saved: " << error << std::endl;
    }
}

void GameWindow::present() {
    if (!shown_) {
        shown_ = true;
        SDL_ShowWindow(window_);
        log_.write("shown");
    }
    repaint();
}

void GameWindow::repaint() {
    if (!renderer_ || !texture_)
        return;
    const Picture& image = painter_.image;
    SDL_UpdateTexture(texture_, nullptr, image.row(0),
                      static_cast<int>(image.width() * sizeof(Pixel)));
    // The largest whole-number scale that fits the window's pixels (HiDPI included), centred,
    // black around it.
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const Placement placed = placePicture(width, height, imageWidth, imageHeight);
    const SDL_Rect target{placed.x, placed.y, placed.width, placed.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
}

void GameWindow::drawMenuOrHelp() {
    painter_.drawMenuOrHelp();
    if (!menuShown_) {
        menuShown_ = true;
        log_.write("menu");
        afterFirstPicture();
    }
}

void GameWindow::switchTimer(TimerId timer, bool on) {
    timers_.setEnabled(timer, on);
}

void GameWindow::playCue(Cue cue) {
    sound::playCue(static_cast<int>(cue));
}

void GameWindow::prepareSounds() {
    // After the first menu picture: the sounds, then the pads; neither holds up the picture.
    sound::setVolume(settings_.volume, settings_.mute);
    sound::prepareSounds([this](const std::string& message) { soundFailed(message); });
    openPads();
}

void GameWindow::openPads() {
    pads_ = std::make_unique<Gamepads>(*this, settings_.pads, [this](const std::string& line) {
        err_ << "quorvane: " << line << std::endl;
    });
    std::string error;
    if (!pads_->open(error)) {
        err_ << "quorvane: no gamepads: " << error << std::endl;
        pads_.reset();
    }
}

void GameWindow::padScreenKey(std::uint16_t key) {
    if (questionOpen_)
        return; // as for the keyboard: nothing while the question is open
    if (online_) {
        online_->screenKey(key, steadyNow());
        onlineUpdate();
        return;
    }
    screenKey(key);
    askWhenFree();
}

void GameWindow::padControl(int player, Control control, bool down) {
    if (online_) {
        // Either pad steers the local player.
        if (down)
            online_->controlDown(LocalControls::pad(player), control);
        else
            online_->controlUp(LocalControls::pad(player), control);
        onlineUpdate();
        return;
    }
    if (!down)
        screens_.controlUp(controlledPlayer(player), control, InputSource::pad);
    else if (!questionOpen_)
        screens_.controlDown(controlledPlayer(player), control, InputSource::pad);
}

void GameWindow::padUnplugged(int) {
    // The player can no longer move: the battle waits for them, as with Esc (not online,
    // where the pad's controls are let go and the keyboard plays on).
    if (!online_)
        pauseAsWithEscape();
    askWhenFree();
}

void GameWindow::soundFailed(const std::string& message) {
    // Told once; the game plays on in silence.
    if (soundReported_)
        return;
    soundReported_ = true;
    std::string line = message;
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    err_ << "quorvane: " << line << std::endl;
    // Then in a box, shown by a process of its own like the update question: the box is
    // news, not a question, so the window goes on drawing and taking keys behind it. Its
    // answer is not waited for; a box that cannot be shown leaves the line above.
    if (!window_)
        return;
    soundBox_ = std::make_unique<QuestionProcess>(
        ownExecutable, std::vector<std::string>{"quorvane", std::string(tellArgument)});
    soundBox_->ask(soundBoxCaption, wrapForDisplay(message), {});
}

void GameWindow::checkForUpdate() {
    // Once per run, when the window is first shown, unless the settings turn it off. The
    // request runs in the background: the menu comes up and the game plays while it waits;
    // its news is handed to this thread.
#if QUORVANE_UPDATE_CHECK
    if (!settings_.updateCheck)
        return;
    updateCheck_.start(update::hostFromEnvironment(),
                       [this] { mainThread_.post([this] { updateArrived(); }); });
#endif
}

void GameWindow::updateArrived() {
    // The request has ended. Only a page naming another version brings a question.
#if QUORVANE_UPDATE_CHECK
    if (!updateCheck_.needsQuestion())
        return;
    questionWaiting_ = true;
    askWhenFree();
#endif
}

void GameWindow::askWhenFree() {
    // While the box is open the window takes no keys, but a battle's tick and clock would
    // run on: nobody could move or pause. So a question that comes during a battle waits
    // until the battle is paused or over, or the players have left it. takeQuestion gives
    // it once per run.
    if (!questionWaiting_ || screens_.st.screen == Screen::battle || !running_)
        return;
    questionWaiting_ = false;
#if QUORVANE_UPDATE_CHECK
    if (!updateCheck_.takeQuestion())
        return;
    questionOpen_ = true;
    log_.write("question");
    question_ = std::make_unique<QuestionProcess>(
        ownExecutable, std::vector<std::string>{"quorvane", std::string(askYesNoArgument)});
    question_->ask(confirmCaption, questionForDisplay(updateCheck_.message()),
                   [this](QuestionAnswer answer) {
                       mainThread_.post([this, answer] { questionAnswered(answer); });
                   });
#endif
}

void GameWindow::questionAnswered(QuestionAnswer answer) {
    // Only Yes opens the page's link, and only a web address; a box that could not be shown
    // counts as No.
    questionOpen_ = false;
    log_.write("answered");
#if QUORVANE_UPDATE_CHECK
    const std::string link = updateCheck_.answer(answer == QuestionAnswer::yes);
    if (!link.empty())
        openInBrowser(link);
#else
    (void)answer;
#endif
}

void GameWindow::stopUpdate() {
    if (question_)
        question_->stop(); // the box goes with the game
#if QUORVANE_UPDATE_CHECK
    updateCheck_.stop();
#endif
    questionWaiting_ = false;
    questionOpen_ = false;
}

} // namespace quorvane::app
