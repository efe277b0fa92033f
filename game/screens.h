// The game's screens on top of the rules: the menu, help, battle, pause and round-over
// screens, the keyboard, and the dispatch of the game's timers. Platform-free: keys are
// virtual-key codes, and everything the screens ask of the platform (drawing, timers, sound,
// closing) goes out through small interfaces.
#pragma once

#include "game/keyboard.h"
#include "rules/rules.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace quorvane {

// Drawing requests of the screens, on top of the battle's.
class ScreenDrawing : public ArenaDrawing {
  public:
    // The menu (on the menu screen) or the help picture (on any other screen).
    virtual void drawMenuOrHelp() = 0;
    // The pause band over the frozen arena.
    virtual void drawPauseBand() = 0;
};

// What the screens ask of the program around them.
class AppRequests {
  public:
    virtual ~AppRequests() = default;
    // Close the main window: the program ends.
    virtual void closeWindow() = 0;
    // Open the three sounds (start-up, after the first menu picture).
    virtual void prepareSounds() {}
    // Ask the update page which version is current (start-up, once).
    virtual void checkForUpdate() {}
};

// Everything the screens and the rules are connected to.
struct ScreenPorts {
    RandomSource& random;
    SoundCues& sound;
    TimerSwitches& timers;
    ScreenDrawing& drawing;
    AppRequests& app;
};

// Where a player's input records come from when it is not the keyboard: a gamepad, the
// computer player, a remote peer. Asked once per tick while the player lives.
class PlayerSource {
  public:
    virtual ~PlayerSource() = default;
    // The player's record for this tick; the keyboard holds it from then on (setRecord), as
    // a replay's `input` line does. It must not draw from the match's random source: a replay
    // holds the records, not the source's workings.
    virtual PlayerCommand command(const MatchState& state, int player) = 0;
    // How the player is controlled, as a replay's header names it ("gamepad", "computer").
    virtual std::string_view kind() const = 0;
};

class Screens {
  public:
    explicit Screens(const ScreenPorts& ports)
        : match(ports.random, ports.sound, ports.timers, ports.drawing), drawing_(ports.drawing),
          timers_(ports.timers), app_(ports.app) {}

    Match match;
    MatchState& st = match.st;

    // The window's creation: the menu screen with entry 1 selected. (The pictures are the
    // platform's to load before this.)
    void openMenu();
    // The window's activation: the first one starts the update check.
    void windowActivated();

    // A key by virtual-key code: the screens' own keys and the players' default keys, as
    // the simulator and the tests press them.
    void keyDown(std::uint16_t key);
    void keyUp(std::uint16_t key);

    // The screens' own keys alone, by virtual-key code (Enter, Esc, F10, and Up and Down on
    // the menu): a player's keys are not looked at. The window sends each key here and its
    // player control, if it has one, to controlDown.
    void screenKeyDown(std::uint16_t key);
    // A player's control pressed or released, on the keyboard or the player's pad: presses
    // count in a battle, for a living player; releases on every screen.
    void controlDown(int player, Control control, InputSource source);
    void controlUp(int player, Control control, InputSource source);
    // A player's whole record, held from now on whatever the screen and whether the player
    // lives (a replay's `input` line): Keyboard::setRecord.
    void setRecord(int player, const PlayerCommand& record) { keyboard_.setRecord(player, record); }

    // The battle pauses as with Esc (the window lost the focus, a pad was pulled out); on
    // any other screen nothing happens.
    void pauseBattle();

    // Runs what a timer's event does: the tick, a second of the round clock, or the end
    // of start-up (the first menu picture, then the sounds).
    void timerFired(TimerId timer);

    const Keyboard& keyboard() const { return keyboard_; }

    // Player 1's or 2's source of records; nothing (the default): the keyboard.
    void setSource(int player, PlayerSource* source) { sources_[player == 1 ? 0 : 1] = source; }
    PlayerSource* source(int player) const { return sources_[player == 1 ? 0 : 1]; }

  private:
    void finishStartup();
    void gameTick();
    void takeFromSource(int player);

    ScreenDrawing& drawing_;
    TimerSwitches& timers_;
    AppRequests& app_;
    Keyboard keyboard_;
    std::array<PlayerSource*, 2> sources_{};
    bool activated_ = false;
};

} // namespace quorvane
