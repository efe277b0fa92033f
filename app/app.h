// The program around its mode: the window (platform/window.h) with the painter over the
// mode's picture, the timers and the loop, the sounds and the pads, the window's own keys
// (fullscreen, the mute) and the settings they change, the start-up and the end. Which mode
// runs (a local match, a replay, an online match: mode.h) is the caller's choice; the app
// hands it every key (through the one InputTranslator), pad, focus change and timer.
#pragma once

#include "app/input.h"
#include "app/mode.h"
#include "app/notices.h"
#include "app/options.h"
#include "app/settings_writer.h"
#include "app/tick_log.h"
#include "app/timers.h"
#include "platform/main_thread.h"
#include "platform/question_process.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "presentation/painter.h"
#include "settings/settings_file.h"

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quorvane::app {

// Makes the mode chosen; nothing when it cannot (it has said why through the host).
using ModeMaker = std::function<std::unique_ptr<Mode>(ModeHost&, const ModeChoice&)>;

class App final : public ModeHost,
                  private SoundCues,
                  private TimerSwitches,
                  private ScreenDrawing,
                  private AppRequests,
                  private WindowListener,
                  private PadListener,
                  private OptionsEffects {
  public:
    // The settings as read at start; the file, when there is one, takes the changes the
    // player makes in the game (the scale, fullscreen, the mute, the opponent).
    App(const Options& options, const settings::Settings& settings,
        settings::SettingsFile* settingsFile, std::ostream& err, ModeMaker makeMode,
        const ModeChoice& home);
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Start-up, the event loop and the end; returns the exit status.
    int run();

    // ModeHost.
    SoundCues& sound() override { return *this; }
    TimerSwitches& timerSwitches() override { return *this; }
    ScreenDrawing& drawing() override { return *this; }
    AppRequests& requests() override { return *this; }
    Painter& painter() override { return painter_; }
    TimerSchedule& timers() override { return timers_; }
    void finishStartup() override;
    bool windowKey(const KeyInput& input) override;
    void captionChanged() override;
    void takeText(bool on) override { window_.takeText(on); }
    void overlayChanged() override;
    void post(std::function<void()> work) override;
    void quit() override;
    void visit(ModeChoice choice) override { toVisit_ = std::move(choice); }
    bool running() const override { return running_; }
    void mark(const char* what) override { log_.write(what); }
    settings::Settings& settings() override { return settings_; }
    const KeyBindingTable& keys() const override { return input_.keys(); }
    OptionsEffects& programOptions() override { return *this; }
    SettingsWriter& settingsWriter() override { return writer_; }
    const Words& words() const override { return wordsFor(language_); }
    std::ostream& err() override { return err_; }
    void notify(std::string text) override;

  private:
    // What the screens and the rules ask, whichever mode's they are.
    void playCue(Cue cue) override;
    void switchTimer(TimerId timer, bool on) override { timers_.setEnabled(timer, on); }
    void drawHeader() override { painter_.drawHeader(); }
    void composeFrame() override { painter_.composeFrame(); }
    void drawRoundBanner(Banner banner) override { painter_.drawRoundBanner(banner); }
    void drawMenuOrHelp() override;
    void drawPauseBand() override { painter_.drawPauseBand(); }
    void closeWindow() override { running_ = false; }
    void prepareSounds() override;

    // What the options screen changes.
    void back() override {}
    void setComputerLevel(settings::ComputerLevel) override {}
    void setLanguage(Language language) override;
    void keysChanged(const decltype(settings::Settings::keys)& names) override;
    std::vector<std::string> connectedPads() const override { return window_.padNames(); }
    void padsChanged(const std::array<std::string, 2>& pads) override { window_.fixPads(pads); }
    void setVolume(int volume, bool mute) override { sound::setVolume(volume, mute); }
    int windowScale() const override { return window_.scale(); }
    int largestScale() const override { return window_.largestScale(); }
    void setScale(int scale) override { window_.setScale(scale); }
    void setFullscreen(bool on) override;
    void setFit(settings::WindowFit fit) override;

    // What the window's events ask.
    void quitAsked() override { running_ = false; }
    void keyEvent(const KeyEvent& key) override;
    void focusLost() override;
    void textTyped(const std::string& text) override;
    // What the pads ask: for the mode shown.
    void padScreenKey(std::uint16_t key) override;
    void padControl(int player, Control control, bool down) override;
    void padUnplugged(int player) override;

    // The mode shown: the visit's, else the home.
    Mode& mode() const { return visit_ ? *visit_ : *home_; }
    // After every event: a visit begins or ends as asked.
    void afterEvent();
    void beginVisit(const ModeChoice& choice);
    void endVisit();
    void scaleChosen(int scale) override;

    void afterFirstPicture();
    void closeAll();
    void fire(TimerId timer);
    void toggleFullscreen();
    void toggleMute();
    void soundFailed(const sound::Failure& failure);
    std::string caption() const;
    OverlayArt overlayArt();
    // The painter's picture to the window, with the mode's overlay and the notice over it
    // while there are.
    void presentPicture();

    Options options_;
    settings::Settings settings_;
    Language language_; // of the pictures, the caption and the boxes
    std::ostream& err_;
    SettingsWriter writer_;
    TickLog log_;
    InputTranslator input_;
    bool scaleToSave_ = false;    // the command line's scale, saved after the first picture
    bool opponentToSave_ = false; // the command line's opponent, likewise
    // The mode's and the sounds' news from other threads comes through here, so it outlives
    // them.
    MainThreadQueue mainThread_;
    TimerSchedule timers_;
    ModeMaker makeMode_;
    std::unique_ptr<Mode> home_;
    std::unique_ptr<Mode> visit_;
    std::optional<ModeChoice> toVisit_;
    bool leaving_ = false;     // the visit is over
    bool modeStarted_ = false; // the mode shown has had its first picture
    bool soundsPrepared_ = false;
    Painter painter_;
    TextFont textFont_; // the notices' and the overlays' words
    // The pictures the overlays and pages asked for, by language and name.
    std::map<std::pair<Language, std::string>, Picture, std::less<>> overlayPictures_;
    Notices notices_;
    Picture noticed_; // the painter's picture with the overlay and the notice over it
    // The mode's own deadline (online frames) and the notice's end, for the loop.
    LoopDeadline deadline_;
    Window window_;
    // The box that says the sounds could not be prepared; the game goes on behind it.
    std::unique_ptr<QuestionProcess> soundBox_;

    bool running_ = false;
    bool soundReported_ = false;
    bool menuShown_ = false;
    bool closed_ = false; // closeAll has run
    int exitStatus_ = 0;
};

} // namespace quorvane::app
