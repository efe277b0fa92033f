// The computer player: reads what is on screen each tick and answers with the keys it holds.
#pragma once

#include "board.h"
#include "player_command.h"
#include "rng.h"
#include "route.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace quorvane::ai {

enum class Level { easy, normal, hard };

// "easy", "normal" or "hard"; false for any other word.
bool parseLevel(std::string_view word, Level& level);
const char* levelName(Level level);

// How a level thinks: how soon it notices the other player's new bombs, how often it looks
// again, how much it looks ahead and how keen it is to attack.
struct Traits {
    int unseenAge;   // the other player's bombs are noticed this many ticks late
    int thinkEvery;  // looks at the arena every this many ticks, else keeps its keys
    int aggression;  // weight of closing in on the other player
    int pressureLag; // drops a bomb when the other player would have to react within it
    bool fearsTraps; // keeps a way out should the other player drop a bomb at once
    int whim;        // random spread of how much a cell appeals
    static Traits of(Level level);
};

class ComputerPlayer {
  public:
    // Plays player 1 or 2; the same seed and the same states give the same commands.
    ComputerPlayer(int player, Level level, std::uint64_t seed);

    // One tick's command. Reads the state, never changes it.
    PlayerCommand decide(const MatchState& st);

    int player() const { return me_; }
    Level level() const { return level_; }

  private:
    struct Drop {
        bool ok = false;
        int action = kWait;
        int value = 0;
    };

    void valueCells(const MatchState& st);
    void measureFoeDistance(int foeCell);
    int bricksReached(int cell, int power) const;
    bool inLine(int from, int to, int power) const;
    Drop tryDrop(const MatchState& st, int dropValue);
    int bestSettle(const Router& route, bool escaping, const Router* threat) const;
    PlayerCommand command(int action, bool bomb) const;

    int me_;
    int foe_;
    Level level_;
    Traits traits_;
    Rng rng_;
    std::uint64_t seed_;
    int tick_ = 0;
    int lastGoal_ = -1;
    PlayerCommand last_{};

    Board board_{};
    Forecast forecast_{};
    Router route_{};
    Board trial_{};
    Forecast trialForecast_{};
    Router trialRoute_{};
    Router foeRoute_{};
    Board threat_{};
    Forecast threatForecast_{};
    Router threatRoute_{};
    bool threatened_ = false;

    std::array<int, kCells> avoidUntil_{}; // drops found unsafe here, until that tick
    std::array<int, kCells> appeal_{};     // what standing in a cell is worth
    std::array<int, kCells> spot_{};       // what a bomb dropped in a cell is worth
    std::array<int, kCells> foeDistance_{};
    int foeDistanceCell_ = -1;
    int foeDistanceBricks_ = -1;
};

} // namespace quorvane::ai
