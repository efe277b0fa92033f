// The computer player's picture of the arena: what is on screen, in a compact form, and the
// forecast of every flame the bombs already lying will make.
#pragma once

#include "rules/match_state.h"

#include <array>
#include <cstdint>
#include <span>

namespace quorvane::ai {

constexpr int kSide = 19;             // rows and columns 0..18
constexpr int kCells = kSide * kSide; // cells are numbered row * 19 + column
constexpr int kNever = 1 << 24;       // a tick that never comes

constexpr int cellAt(int row, int col) {
    return row * kSide + col;
}
constexpr int rowOf(int cell) {
    return cell / kSide;
}
constexpr int colOf(int cell) {
    return cell % kSide;
}

// The four directions in the order of the command's keys.
enum Dir : int { dirUp = 0, dirDown = 1, dirLeft = 2, dirRight = 3 };
constexpr int kStep[4] = {-kSide, kSide, -1, 1};

enum class Tile : std::uint8_t { empty, wall, brick, bomb, fire, bonusBomb, bonusFire };

constexpr bool walkable(Tile t) {
    return t == Tile::empty || t == Tile::fire || t == Tile::bonusBomb || t == Tile::bonusFire;
}

// The arena as a player sees it. Hidden things (what an unburnt or still burning brick
// holds) are not part of it.
struct Board {
    std::array<Tile, kCells> tile{};
    std::array<std::int16_t, kCells> fuse{};  // live bomb's fuse, -1 when none
    std::array<std::int8_t, kCells> power{};  // live bomb's reach
    std::array<std::int8_t, kCells> owner{};  // live bomb's owner
    std::array<std::int16_t, kCells> flame{}; // flame timer, -1 when none
    std::array<bool, kCells> brickFlame{};    // the flame is a burning brick

    // Reads the arena. Bombs of player `unseenOwner` that were placed fewer than
    // `unseenAge` ticks ago are left out, as a player who has not looked yet would.
    static Board read(const MatchState& st, int unseenOwner = 0, int unseenAge = 0);

    // A bomb may go where nothing lies yet: an empty cell, no live bomb.
    bool canPlace(int cell) const;
    void place(int cell, int fuse, int power, int owner);
};

// When a cell burns: inclusive tick offsets from now (tick 1 is the next tick).
struct Span {
    std::int16_t from;
    std::int16_t to;
};

// Every flame the lying bombs will make, tick by tick, by the same passes as the rules: the
// fuse pass in column order with chains and second bursts, arms that pass older flames and
// stop at bricks, flames that keep their first timer. A brick that burns is taken to hold
// nothing.
class Forecast {
  public:
    static constexpr int kMaxSpans = 6;

    static constexpr int kAllChains = 1 << 20;
    // `chainDepth` limits how far a chain is followed: a bomb set off by a bomb that was
    // itself set off `chainDepth` links down keeps its own fuse instead. 0 is how a player
    // who does not think of chains sees the arena, 1 one who sees only the first link.
    void compute(const Board& board, int chainDepth = kAllChains);

    // The tick after which a walker can enter the cell (0: already), kNever when never.
    int openAt(int cell) const { return open_[cell]; }
    std::span<const Span> spans(int cell) const { return {spans_[cell].data(), count_[cell]}; }
    bool burningAt(int cell, int tick) const;
    // Burns at any tick from `tick` on.
    bool burnsFrom(int cell, int tick) const;
    // Adds a stretch in which the cell may burn, should someone else make it so.
    void addDanger(int cell, int from, int to);
    // The first tick from which nothing changes any more.
    int quietAt() const { return quiet_; }

  private:
    void addSpan(int cell, int from, int to);

    std::array<int, kCells> open_{};
    std::array<std::uint8_t, kCells> count_{};
    std::array<std::array<Span, kMaxSpans>, kCells> spans_{};
    int quiet_ = 0;
};

} // namespace quorvane::ai
