// The game rules: round setup, movement, bombs and flames, the tick and the round clock.
// Standard library only. A player's intent comes in as one PlayerCommand per tick, random
// numbers through RandomSource; sound cues, timer switches and drawing requests go out
// through the three small interfaces below.
#pragma once

#include "rules/match_state.h"
#include "rules/player_command.h"

namespace quorvane {

// The game's timers: the tick (every 35 ms in a battle), the round clock (every second in
// a battle) and the one-shot start-up timer that shows the first menu picture.
enum class TimerId { gameTick, roundClock, startup };

// draw(n): a whole number from 0 to n - 1, each equally likely.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    virtual int draw(int n) = 0;
};

// The three sound cues. Playing a cue restarts it.
enum class Cue { burst = 1, pickup = 2, death = 3 };

// The round result's banner, by its band in the banner picture.
enum class Banner { player1Won = 0, player2Won = 1, nobodyWon = 2 };

class SoundCues {
  public:
    virtual ~SoundCues() = default;
    virtual void playCue(Cue cue) = 0;
};

class TimerSwitches {
  public:
    virtual ~TimerSwitches() = default;
    // Switching a timer on starts a full new interval.
    virtual void switchTimer(TimerId timer, bool on) = 0;
};

// Drawing requests of a battle. None of them feeds back into the rules.
class ArenaDrawing {
  public:
    virtual ~ArenaDrawing() = default;
    // The header band with both icons and the cups, at round start.
    virtual void drawHeader() = 0;
    // The tick's picture. The rules have already made the two animation updates
    // (walk frame 4 back to 0, death countdown), so it only draws the state it is given.
    virtual void composeFrame() = 0;
    virtual void drawRoundBanner(Banner banner) = 0;
};

enum class Direction { up, down, left, right };

class Match {
  public:
    Match(RandomSource& random, SoundCues& sound, TimerSwitches& timers, ArenaDrawing& drawing)
        : random_(random), sound_(sound), timers_(timers), drawing_(drawing) {}

    MatchState st{};

    // Round setup: a new random arena, both players at their start, the clock at 5:00, the
    // tick and the round clock switched on.
    void startRound();

    // One 2-pixel step of a player, with the corner assist; true when the position changed.
    bool step(int player, Direction direction);

    // A player drops a bomb into its own cell, if the rules allow it.
    void placeBomb(int player);

    // One bomb bursts into a cross of flames; bombs its arms reach burst at once.
    void burst(int row, int col);
    // Draws the hidden bonus of a brick that has just caught fire.
    void drawHiddenBonus(int row, int col);
    // The fuse pass and the flame pass, once per tick, over the live tables.
    void runFusePass();
    void runFlamePass();

    // The game tick: both players' records, the passes, pickups, deaths, bombs, the frame.
    void tick(const PlayerCommand& player1, const PlayerCommand& player2);
    // One second of the round clock; past 0:00 the round ends.
    void clockSecond();
    // The round result: the timers stop, the winner scores and the banner shows.
    void endRound();

    PlayerState& player(int n) { return n == 1 ? st.player1 : st.player2; }
    const PlayerState& player(int n) const { return n == 1 ? st.player1 : st.player2; }

  private:
    void movePlayer(int n, const PlayerCommand& command);
    void cellEffects(int n);
    void advanceAnimation();

    RandomSource& random_;
    SoundCues& sound_;
    TimerSwitches& timers_;
    ArenaDrawing& drawing_;
};

} // namespace quorvane
