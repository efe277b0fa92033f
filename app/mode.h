// What the window shows and does: a local match, a replay watched, an online match. The app
// (app.h) runs one mode at a time: it hands it the keys, the pads, the focus and the timers,
// draws its picture, and asks it for the caption and the end. The first mode is the home (the
// local match with the menu, or what the command line asked for); from the home's menu the
// player visits another mode (a replay, an online match) and comes back when it is over. A
// mode owns all it needs; the app knows none of them by name (app_main.cpp makes them).
#pragma once

#include "app/event_loop.h"
#include "app/input.h"
#include "app/options_page.h"
#include "app/page.h"
#include "app/settings_writer.h"
#include "app/timers.h"
#include "game/screens.h"
#include "net/endpoint.h"
#include "platform/pad_listener.h"
#include "presentation/painter.h"
#include "presentation/text_font.h"
#include "settings/settings.h"
#include "text/words.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace quorvane::app {

// A mode to run: the home's (the command line's choice), or one the menu visits.
struct ModeChoice {
    enum class Kind { local, replay, online, watch };
    Kind kind = Kind::local;
    std::string replay;     // the replay's file
    bool hosting = false;   // online: this machine hosts
    net::Endpoint endpoint; // online: where it listens or connects; watch: the host
    // online, joining: how the game is remembered among the recent ones once joining it
    // reaches the match (settings::RecentGame); empty: it is not.
    std::string recentEntry;
};

// What the app does for its mode.
class ModeHost {
  public:
    virtual ~ModeHost() = default;
    // Where the screens' requests go: the sounds, the timers, the painter (over the mode's
    // picture) and the window, and the program (its end, the sounds prepared).
    virtual SoundCues& sound() = 0;
    virtual TimerSwitches& timerSwitches() = 0;
    virtual ScreenDrawing& drawing() = 0;
    virtual AppRequests& requests() = 0;
    virtual Painter& painter() = 0;
    virtual TimerSchedule& timers() = 0;
    // The end of the start-up when the mode has no screens of its own to run it: the
    // start-up timer off, the first picture drawn, the sounds prepared.
    virtual void finishStartup() = 0;
    // A press of one of the window's own keys is carried out (fullscreen, the mute); true
    // when the key was one, whatever it did.
    virtual bool windowKey(const KeyInput& input) = 0;
    // The mode's overlay changed: the picture is shown again with it.
    virtual void overlayChanged() = 0;
    // The mode's caption changed.
    virtual void captionChanged() = 0;
    // Whether typing gives text (Mode::text) beside the keys: on only while a field is
    // edited.
    virtual void takeText(bool on) = 0;
    // Runs work on the window's thread, from any thread.
    virtual void post(std::function<void()> work) = 0;
    // The mode is over: a visit returns to the home after this event; the home's end ends
    // the program (running() is false from now on).
    virtual void quit() = 0;
    // After this event the home is left for the mode chosen (the home stays as it is and
    // is shown again when that mode is over); a mode that cannot be made says why in a
    // notice and the home goes on. Only the home visits.
    virtual void visit(ModeChoice choice) = 0;
    virtual bool running() const = 0;
    virtual void mark(const char* what) = 0;
    virtual settings::Settings& settings() = 0;
    // The players' keys as bound now.
    virtual const KeyBindingTable& keys() const = 0;
    // What the options screen changes in the program (the language, the keys, the pads, the
    // sound, the window); the settings hold the values already. Its back and the computer's
    // level are the home's own: the program does nothing for them.
    virtual OptionsEffects& programOptions() = 0;
    virtual SettingsWriter& settingsWriter() = 0;
    // The words of the caption and the boxes, in the language chosen at start.
    virtual const Words& words() const = 0;
    virtual std::ostream& err() = 0;
    // Says something on the picture for a few seconds (notices.h), in the words given.
    virtual void notify(std::string text) = 0;
};

class Mode : public PadListener {
  public:
    // What the painter draws, at one address for the mode's life.
    virtual const MatchState& picture() const = 0;
    // Before the window opens: what the painter shows besides the picture.
    virtual void begin() {}
    // The first picture is up.
    virtual void started() {}
    // The home is shown again after a visit: it draws its picture again.
    virtual void resumed() {}
    virtual void key(const KeyInput& input) = 0;
    // Text typed while the host takes text (UTF-8).
    virtual void text(const std::string&) {}
    virtual void focusLost() {}
    virtual void timerFired(TimerId timer) = 0;
    // Whether the mode has something of its own to lay over the painter's picture (a result
    // panel), and laying it onto a copy of that picture. The picture the screens drew, and
    // so every replay and simulator picture, is left alone.
    virtual bool hasOverlay() const { return false; }
    virtual void drawOverlay(Picture&, const OverlayArt&) const {}
    // The caption after the game's name; nothing: the name alone.
    virtual std::optional<std::string> caption() const { return std::nullopt; }
    // Work with a moment of its own beside the timers; none by default.
    virtual const LoopDeadline* deadline() { return nullptr; }
    // The loop has ended and the window is gone: what is left to finish; the exit status.
    virtual int finish() { return 0; }
};

// The game's executable, started again to show a box.
constexpr const char* ownExecutable = "/proc/self/exe";

} // namespace quorvane::app
