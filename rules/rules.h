// The game rules: round setup, movement, bombs and flames, the tick and the round clock.
// Standard library only. Random numbers come in through RandomSource; everything that
// leaves the rules (sound cues, timer switches, drawing requests) goes out through RulesOutput.
#pragma once

#include "match_state.h"

namespace quorvane {

// The four timers of the main window.
enum class TimerId { Timer1, TimerOgr, Timer2, TimerMenu };

// Random(n): a uniform integer from 0 to n - 1.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    virtual int Random(int n) = 0;
};

// What the rules ask of the world around them. None of it feeds back into the rules.
class RulesOutput {
  public:
    virtual ~RulesOutput() = default;
    // Restart sound cue n: 1 explosion, 2 bonus picked up, 3 death.
    virtual void Plaing(int n) = 0;
    // Switch a timer on or off; switching on starts a full new interval.
    virtual void switchTimer(TimerId timer, bool on) = 0;
    // The header band with both icons and the cups, at round start.
    virtual void drawHeader() = 0;
    // The tick's picture. The rules have already made the two animation updates
    // (walk frame 4 back to 0, death countdown), so it only draws the state it is given.
    virtual void composeFrame() = 0;
    // The round result's banner: 0 player 1 won, 1 player 2 won, 2 neither.
    virtual void drawRoundBanner(int band) = 0;
};

enum class Direction { up, down, left, right };

class Match {
  public:
    Match(RandomSource& random, RulesOutput& output) : random_(random), out_(output) {}

    MatchState st{};

    // Round setup: a new random arena, both players at their start, the clock at 5:00.
    void StartBattle();

    // One 2-pixel move of a player, with the corner assist; true when the position changed.
    bool go(int player, Direction direction);
    bool goUp1() { return go(1, Direction::up); }
    bool goDown1() { return go(1, Direction::down); }
    bool goLeft1() { return go(1, Direction::left); }
    bool goRight1() { return go(1, Direction::right); }
    bool goUp2() { return go(2, Direction::up); }
    bool goDown2() { return go(2, Direction::down); }
    bool goLeft2() { return go(2, Direction::left); }
    bool goRight2() { return go(2, Direction::right); }

    // A player drops a bomb into its own cell, if the rules allow it.
    void bombPut(int player);
    void bombPut1() { bombPut(1); }
    void bombPut2() { bombPut(2); }

    // One bomb bursts into a cross of flames; bombs its arms reach burst at once.
    void bum(int row, int col);
    // The hidden bonus of a brick that has just caught fire.
    void crBonus(int row, int col);
    // The fuse pass and the flame pass, once per tick, over the live tables.
    void tickBombs();
    void tickFires();

    // The game tick (every 35 ms while Timer1 runs).
    void Timer1Timer();
    // The round clock (every second while TimerOgr runs) and the round result.
    void TimerOgrTimer();
    void Timer2Timer();

    PlayerState& player(int n) { return n == 1 ? st.player1 : st.player2; }
    const PlayerState& player(int n) const { return n == 1 ? st.player1 : st.player2; }

  private:
    void playerInput(int n);
    void cellEffects(int n);
    void advanceAnimation();

    RandomSource& random_;
    RulesOutput& out_;
};

} // namespace quorvane
