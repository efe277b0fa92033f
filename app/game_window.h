// The game's window on SDL2: it owns the screens and carries out everything the screens and the
// rules ask of the platform: the picture surface shown in the window, the four timers, the
// key events, the sounds, the update check's place at activation and the end of the program.
#pragma once

#include "app/online_window.h"
#include "app/options.h"
#include "app/timers.h"
#include "controls/computer_source.h"
#include "game/screens.h"
#include "platform/bitmap.h"
#include "platform/desktop.h"
#include "platform/gamepads.h"
#include "platform/key_bindings.h"
#include "platform/main_thread.h"
#include "platform/question_process.h"
#include "presentation/painter.h"
#include "replay/playback.h"
#include "replay/replay_folder.h"
#include "replay/replay_recorder.h"
#include "rules/random.h"
#include "settings/settings_file.h"
#if QUORVANE_UPDATE_CHECK
#include "update/update_check.h"
#endif

#include <SDL.h>

#include <cstdio>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace quorvane::app {

// Writes the moments the measuring tool needs, when QUORVANE_TICK_LOG names a file: one line
// per event, "<what> <nanoseconds of the monotonic clock>".
class TickLog {
  public:
    explicit TickLog(const char* path);
    ~TickLog();
    TickLog(const TickLog&) = delete;
    TickLog& operator=(const TickLog&) = delete;
    bool on() const { return file_ != nullptr; }
    void write(const char* what);

  private:
    std::FILE* file_ = nullptr;
};

class GameWindow final : public SoundCues,
                         public TimerSwitches,
                         public ScreenDrawing,
                         public AppRequests,
                         public PadListener {
  public:
    // The settings as read at start; the file, when there is one, takes the changes the
    // player makes in the game (the scale, fullscreen, the mute). With a playback, the window
    // shows a replay in place of a game (options.replay names its file); with options.online,
    // an online match (online_window.h).
    GameWindow(const Options& options, const settings::Settings& settings,
               settings::SettingsFile* settingsFile, std::ostream& err,
               std::unique_ptr<Playback> playback = nullptr);
    ~GameWindow() override;
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Start-up, the event loop and the end; returns the exit status.
    int run();

    // What the rules and the screens ask of the window.
    void playCue(Cue cue) override;
    void switchTimer(TimerId timer, bool on) override;
    void drawHeader() override { painter_.drawHeader(); }
    void composeFrame() override { painter_.composeFrame(); }
    void drawRoundBanner(Banner banner) override { painter_.drawRoundBanner(banner); }
    void drawMenuOrHelp() override;
    void drawPauseBand() override { painter_.drawPauseBand(); }
    void closeWindow() override { running_ = false; }
    void prepareSounds() override;
    void checkForUpdate() override;

    // What the pads ask.
    void padScreenKey(std::uint16_t key) override;
    void padControl(int player, Control control, bool down) override;
    void padUnplugged(int player) override;

  private:
    bool openWindow();
    bool initVideo();
    void setEnvironment();
    void restoreEnvironment();
    void afterFirstPicture();
    // The window, its renderer and texture, at once.
    void destroyWindow();
    void closeAll();
    void setIcon();
    void present();
    void repaint();
    void loop();
    void handle(const SDL_Event& event);
    void handleKeyDown(const SDL_KeyboardEvent& key);
    void handleKeyUp(const SDL_KeyboardEvent& key);
    bool windowKey(const SDL_KeyboardEvent& key);
    void handleWindowEvent(const SDL_WindowEvent& event);
    int startScale();
    void toggleFullscreen();
    void toggleMute();
    void rememberWindowScale();
    void openPads();
    void saveSetting(std::string_view table, std::string_view key, const std::string& value);
    void fire(TimerId timer);
    void soundFailed(const std::string& message);
    void updateArrived();
    void askWhenFree();
    void questionAnswered(QuestionAnswer answer);
    void stopUpdate();
    void replayKey(const SDL_KeyboardEvent& event);
    void onlineKey(const SDL_KeyboardEvent& event);
    void onlineUpdate();
    void toggleOpponent();
    void showOpponent();
    int controlledPlayer(int player) const;
    void screenKey(std::uint16_t code);
    void pauseAsWithEscape();
    void setReplaySpeed(bool fast);
    void showReplayState();
    std::string caption() const;
    // Gives the window the caption (x_caption.h).
    void showCaption();

    Options options_;
    settings::Settings settings_;
    settings::SettingsFile* settingsFile_;
    std::ostream& err_;
    KeyBindingTable keys_;
    int windowScale_ = 1; // the window's scale when it is neither fullscreen nor maximised
    bool saveReported_ = false;
    bool scaleToSave_ = false; // the command line's scale, saved after the first picture
    std::optional<std::string> playersComposeFile_; // XCOMPOSEFILE as the game found it
    bool noSessionBus_ = false;                     // DBUS_SESSION_BUS_ADDRESS was unset
    TickLog log_;
    bool closed_ = false; // closeAll has run

    SystemRandom random_; // seeded from the clock: every run deals new arenas
    // Every match is recorded: the screens take their draws and send their requests through
    // the recorder, and the window hands it their events.
    ReplayFiles replayFiles_;
    ReplayRecorder recorder_{{random_, *this, *this, *this, *this}, replayFiles_};
    Screens screens_{recorder_.ports()};
    // A new computer player for every match while player 2 is the computer's (the menu's
    // choice, settings_.computerPlays).
    bool opponentToSave_ = false; // the command line's choice, saved after the first picture
    std::unique_ptr<ComputerSource> computer_;
    // A replay being watched: its own screens, shown in place of the window's.
    std::unique_ptr<Playback> playback_;
    bool replayPaused_ = false;
    bool replayFast_ = false;
    // An online match, shown in place of the window's screens.
    std::unique_ptr<OnlineWindow> online_;
    Painter painter_{playback_ ? playback_->sim.screens.st
                     : online_ ? online_->picture()
                               : screens_.st,
                     decodeBitmap};
    TimerSchedule timers_;
    MainThreadQueue mainThread_;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::unique_ptr<Gamepads> pads_;

    // The update check and its question; both hand their news over through mainThread_,
    // so they end before it.
#if QUORVANE_UPDATE_CHECK
    update::UpdateCheck updateCheck_;
#endif
    std::unique_ptr<QuestionProcess> question_;
    bool questionWaiting_ = false; // the page came during a battle: asked once it is left
    bool questionOpen_ = false;    // the question's box is up: the window takes no keys
    // The box that says the sounds could not be prepared; the game goes on behind it.
    std::unique_ptr<QuestionProcess> soundBox_;

    bool running_ = false;
    bool soundReported_ = false;
    bool menuShown_ = false;
    bool shown_ = false;         // the window is shown with its first picture
    bool hangUpHandled_ = false; // SIGHUP is passed on as SIGTERM while the window is open
    int exitStatus_ = 0;
};

} // namespace quorvane::app
