// Whole rounds between two controllers on the rules, as the game's timers would run them.
#pragma once

#include "ai/computer_player.h"
#include "rules/player_command.h"
#include "rules/rules.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quorvane::arena {

// Who plays a side: a computer level, `idle` (never moves) or `walker` (walks and drops
// bombs at random).
struct Side {
    enum Kind { computer, idle, walker } kind = idle;
    ai::Level level = ai::Level::normal;
    std::string name() const;
};
bool parseSide(std::string_view word, Side& side);

class Controller {
  public:
    virtual ~Controller() = default;
    virtual PlayerCommand decide(const MatchState& st) = 0;
    // A short note on what it is after, for --show.
    virtual std::string note() const { return {}; }
};
std::unique_ptr<Controller> makeController(const Side& side, int player, std::uint64_t seed);

struct SideResult {
    bool died = false;
    bool ownBomb = false;   // killed by flames of its own bomb (alone or in a chain)
    bool otherBomb = false; // killed by flames of the other player's bomb
    std::int64_t decisions = 0;
    double decisionNanos = 0; // sum
    double worstNanos = 0;
    int worstTick = 0; // the tick before which the slowest decision was made
};

struct RoundResult {
    int winner = 0; // 1, 2, or 0 for neither
    int ticks = 0;  // game ticks played
    SideResult side[2];
};

// The seed of round `index` of a run seeded with `seed`.
std::uint64_t roundSeed(std::uint64_t seed, std::uint64_t index);

// Called after every tick with the state and the two commands that led to it.
class Controller;
using TickObserver =
    std::function<void(const MatchState& st, int tick, const PlayerCommand (&commands)[2],
                       const Controller* const (&controllers)[2])>;

// One whole round from the deal to the result.
RoundResult playRound(const Side& p1, const Side& p2, std::uint64_t seed,
                      const TickObserver& observe = {});

// Plays an already dealt round on to its result: the harness's tick loop, the round clock
// (a second for every 1000 ms of 35-ms ticks) and the record of who died how.
RoundResult playOn(Match& match, Controller& player1, Controller& player2,
                   const TickObserver& observe = {});

// The arena as text: # wall, + brick, digits a bomb's fuse in tens, * flame, b and f bonuses,
// P and Q the players (p and q when dead), then the players' pixel positions.
std::string picture(const MatchState& st);

} // namespace quorvane::arena
