// Where a player can be safe, and how soon: a search over cells and the safe stretches of
// time between their flames, with the rules' own walking (2 pixels a tick, 8 ticks a cell).
#pragma once

#include "ai/board.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quorvane::ai {

constexpr int kWait = 4; // the first action "hold no direction"

// One 2-pixel step of a player at (x, y), as the rules make it, with the corner assist;
// `open(cell)` tells whether a cell may be entered. True when the position changed.
template <class Open> bool stepPixels(int& x, int& y, int dir, const Open& open) {
    const bool vertical = dir == dirUp || dir == dirDown;
    const bool backward = dir == dirUp || dir == dirLeft;
    int& along = vertical ? y : x;
    int& across = vertical ? x : y;
    const int own = along / cellSize;
    const int ownAcross = across / cellSize;
    const int probe = backward ? (along - 9) / cellSize : (along + 8) / cellSize;
    const int neighbour = backward ? own - 1 : own + 1;
    auto neighbourOpen = [&] {
        if (probe != neighbour || probe < 0 || probe >= kSide)
            return false;
        return open(vertical ? cellAt(probe, ownAcross) : cellAt(ownAcross, probe));
    };
    if ((across - 8) / cellSize == ownAcross && (across + 7) / cellSize == ownAcross) {
        if (probe == own || neighbourOpen()) {
            along += backward ? -2 : 2;
            return true;
        }
        return false;
    }
    const int edge = cellSize * ownAcross;
    const int shifted = across - 8;
    if (neighbourOpen()) {
        if (shifted / cellSize == ownAcross && shifted - edge < 5) {
            across -= 2;
            return true;
        }
        if (shifted / cellSize < ownAcross && edge - shifted < 5) {
            across += 2;
            return true;
        }
    }
    return false;
}

constexpr bool centred(int x, int y) {
    return x % cellSize == cellSize / 2 && y % cellSize == cellSize / 2;
}

// Earliest safe arrivals from one position, given a board and its forecast. "Safe" means
// never on a burning cell at the end of a tick's moves; a cell is "settled" when the player
// can arrive in it and stay there for good.
class Router {
  public:
    // Searches from pixel position (x, y). The player first stands still for `hold` ticks
    // (it has to be safe meanwhile) and walks only then.
    // `shutAt`, when given, is for each cell the tick from which it may be shut (the other
    // player could have dropped a bomb in it by then): a way through must enter it sooner.
    void run(const Board& board, const Forecast& forecast, int x, int y, int hold = 0,
             const std::array<int, kCells>* shutAt = nullptr);
    // Only whether the player can stay alive: stops at the first cell it can settle in,
    // so the other results are partial.
    bool survives(const Board& board, const Forecast& forecast, int x, int y, int hold = 0,
                  const std::array<int, kCells>* shutAt = nullptr) {
        stopAtFirst_ = true;
        run(board, forecast, x, y, hold, shutAt);
        stopAtFirst_ = false;
        return settledCount_ > 0;
    }

    // Earliest tick at which the player can be centred in the cell and stay for good;
    // kNever when it cannot.
    int settleAt(int cell) const { return settle_[cell]; }
    // The action for the next tick on the way to settle in the cell (a Dir or kWait).
    int settleAction(int cell) const { return settleAction_[cell]; }
    // Earliest tick at which the player can stand centred in the cell at all.
    int reachAt(int cell) const { return reach_[cell]; }
    int reachAction(int cell) const { return reachAction_[cell]; }
    // Cells where the player can settle.
    int settledCount() const { return settledCount_; }
    // The player could not stay alive whatever it did (as far as the forecast knows).
    bool doomed() const { return settledCount_ == 0; }

  private:
    struct Window {
        int from;
        int to;
    };
    static constexpr int kSlots = Forecast::kMaxSpans + 1;

    void push(int cell, int window, int time, int action);
    // The cell's safe windows, worked out the first time a run needs them.
    void ensureWindows(int cell);
    int best(int state) const { return stamp_[state] == run_ ? best_[state] : kNever; }

    std::array<std::array<Window, kSlots>, kCells> windows_{};
    std::array<std::uint8_t, kCells> windowCount_{};
    std::array<int, kCells * kSlots> best_{};
    std::array<std::int8_t, kCells * kSlots> action_{};
    std::array<bool, kCells * kSlots> done_{};
    std::array<std::uint32_t, kCells * kSlots> stamp_{}; // best_ and the rest hold for run_
    std::array<std::uint32_t, kCells> windowStamp_{};
    std::uint32_t run_ = 0;
    const Board* board_ = nullptr;
    const Forecast* forecast_ = nullptr;
    // Pending states by arrival tick, in a ring of buckets: a push is never more than a
    // ring's length ahead of the tick being taken.
    static constexpr int kRing = 1024;
    std::array<std::vector<std::int16_t>, kRing> ring_{};
    int pending_ = 0;
    bool ringDirty_ = false;
    std::array<int, kCells> settle_{};
    std::array<std::int8_t, kCells> settleAction_{};
    std::array<int, kCells> reach_{};
    std::array<std::int8_t, kCells> reachAction_{};
    int settledCount_ = 0;
    bool stopAtFirst_ = false;
};

} // namespace quorvane::ai
