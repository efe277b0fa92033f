// The computer player: reads what is on screen each tick and answers with the keys it holds.
#pragma once

#include "ai/board.h"
#include "ai/rng.h"
#include "ai/route.h"
#include "rules/player_command.h"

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
    int chainDepth;  // how many links of a chain it foresees (see Forecast::compute)
    static Traits of(Level level);
};

class ComputerPlayer {
  public:
    // Plays player 1 or 2; the same seed and the same states give the same commands.
    ComputerPlayer(int player, Level level, std::uint64_t seed);

    // One tick's command. Reads the state, never changes it.
    PlayerCommand decide(const MatchState& st);

    int player() const { return me_; }
    // The cell it last meant to settle in (-1: none) and whether that was its way out of
    // a bomb it dropped; for reports.
    int goal() const { return lastGoal_; }
    bool fleeing() const { return escapeGoal_ >= 0; }
    int escapeGoal() const { return escapeGoal_; }
    // Cells it could still settle in at its last look.
    int safeCells() const { return now_.route.settledCount(); }
    Level level() const { return level_; }

  private:
    // A board, what its bombs will do, and where a player can get to on it.
    struct World {
        Board board{};
        Forecast forecast{};
        Router route{};
        void settle(int x, int y, int chainDepth, int hold = 0) {
            forecast.compute(board, chainDepth);
            route.run(board, forecast, x, y, hold);
        }
    };
    struct Drop {
        bool ok = false;
        bool notYet = false; // safe, but the step would leave the cell first
        int action = kWait;
    };
    enum class Aim { goal, escape };

    void valueCells(const MatchState& st);
    void measureFoeDistance(int foeCell);
    int bricksReached(int cell, int power) const;
    bool inLine(int from, int to, int power) const;
    void measureShut(const MatchState& st);
    int findAmbush(const MatchState& st);
    void addChainThreats(const MatchState& st, const Board& board, const Forecast& base,
                         Forecast& forecast) const;
    Drop tryDrop(const MatchState& st, int dropValue);
    int bestSettle(const Router& route, Aim aim) const;
    void findPockets(const MatchState& st);
    PlayerCommand command(int action, bool bomb) const;

    // Fears traps: the level does, and the other player has moved or dropped a bomb lately.
    bool wary() const { return traits_.fearsTraps && tick_ - foeStillSince_ < kStillTicks; }
    static constexpr int kStillTicks = 300;

    int me_;
    int foe_;
    int foeX_ = -1;
    int foeY_ = -1;
    int foeBombs_ = -1;
    int foeStillSince_ = 0;
    Level level_;
    Traits traits_;
    std::uint64_t seed_;
    int tick_ = 0;
    int lastGoal_ = -1;
    int escapeGoal_ = -1;
    PlayerCommand last_{};

    World now_{};
    World trial_{};
    Forecast guardedForecast_{}; // with the flames the other player could bring forward
    Router guarded_{};           // ways the other player cannot shut first
    Router guardedTrial_{};      // the same with a bomb of mine dropped now
    Router foeRoute_{};

    std::array<int, kCells> avoidUntil_{}; // drops found unsafe here, until that tick
    std::array<int, kCells> bonus_{};      // a bonus lies there
    std::array<int, kCells> approach_{};   // closeness to the other player
    std::array<int, kCells> whim_{};       // the level's random liking
    std::array<int, kCells> spot_{};       // what a bomb dropped in a cell is worth
    std::array<int, kCells> foeDistance_{};
    std::array<int, kCells> shut_{};  // when the other player could first drop a bomb there
    std::array<int, kCells> trap_{};  // a dead end the other player could shut
    std::array<int, kCells> depth_{}; // steps into a dead end, 0 outside, -1 shut
    std::array<int, kCells> mouth_{}; // where the dead end opens
    int foeDistanceCell_ = -1;
    int foeDistanceBricks_ = -1;
};

} // namespace quorvane::ai
