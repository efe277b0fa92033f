// The main window's logic: the five screens and the keyboard, on top of the rules.
// Platform-free: key codes are Windows virtual-key codes, and everything the screens ask
// of the platform (drawing, timers, sound, closing) goes out through FormOutput.
#pragma once

#include "rules.h"

#include <cstdint>

namespace quorvane {

// Virtual-key codes the screens compare.
namespace vk {
constexpr std::uint16_t enter = 13;
constexpr std::uint16_t escape = 27;
constexpr std::uint16_t left = 37;
constexpr std::uint16_t up = 38;
constexpr std::uint16_t right = 39;
constexpr std::uint16_t down = 40;
constexpr std::uint16_t add = 107;
constexpr std::uint16_t f10 = 121;
} // namespace vk

class FormOutput : public RulesOutput {
  public:
    // The menu (screen 1) or the help picture (any other screen).
    virtual void Menuha() = 0;
    // The pause band over the frozen arena.
    virtual void drawPauseBand() = 0;
    // Close the main window: the program ends.
    virtual void closeWindow() = 0;
    // Write and open the three sounds (start-up, after the first menu picture).
    virtual void prepareSounds() {}
    // Ask the update page which version is current (start-up, once).
    virtual void ProvUpdate() {}
};

class TForm1 {
  public:
    TForm1(RandomSource& random, FormOutput& output) : match(random, output), out_(output) {}

    Match match;
    MatchState& st = match.st;

    // Window creation: the menu screen with entry 1 selected. (The pictures are the
    // platform's to load before this.)
    void FormCreate();
    // The window's first activation: the update check.
    void FormActivate();
    // The one-shot start-up timer: the first menu picture, then the sounds.
    void TimerMenuTimer();

    void FormKeyDown(std::uint16_t& key);
    void FormKeyUp(std::uint16_t& key);

    void Timer1Timer() { match.Timer1Timer(); }
    void TimerOgrTimer() { match.TimerOgrTimer(); }
    void Timer2Timer() { match.Timer2Timer(); }

  private:
    void battleKeyDown(std::uint16_t key, const KeyBindings& keys, PlayerState& p);
    void releaseKey(std::uint16_t key, const KeyBindings& keys, PlayerState& p);

    FormOutput& out_;
    bool activated_ = false;
};

} // namespace quorvane
