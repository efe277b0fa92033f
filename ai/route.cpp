/*
 * Finds each cell's earliest safe arrival and earliest arrival for good, plus the first action
 * toward it. The search runs over pairs of a cell and one of its safe windows, the stretches
 * between the forecast's flames. ensureWindows builds a cell's windows the first time a run
 * touches it. push records an arrival only if it beats the earlier best. run seeds the start
 * position, then takes states in arrival order from a ring of per-tick buckets and expands each
 * into its four neighbours.
 */
#include "ai/route.h"

#include <algorithm>

namespace quorvane::ai {

namespace {

// Ticks a step from a cell's centre spends in that cell before the player's reference
// point crosses into the next: three going down or right, four going up or left.
constexpr int ticksInOwnCell(int dir) {
    return dir == dirUp || dir == dirLeft ? 4 : 3;
}
// Ticks from one cell centre to the next, at two pixels a tick.
constexpr int kTicksPerCell = cellSize / 2;

} // namespace

void Router::ensureWindows(int cell) {
    // Windows are built at most once per run; a stamp equal to run_ means they are current.
    if (windowStamp_[cell] == run_)
        return;
    windowStamp_[cell] = run_;
    // A cell's safe windows lie between its flames. A cell that never opens keeps them
    // too, for the player who already stands in it.
    std::uint8_t n = 0;
    // A wall keeps zero windows, so no state in it is ever pushed.
    if (board_->tile[cell] != Tile::wall) {
        int from = 0;
        for (const Span& s : forecast_->spans(cell)) {
            if (s.from > from)
                windows_[cell][n++] = Window{from, s.from - 1};
            // Example: spans 5–7 and 12–14 give windows 0–4 and 8–11, then 15 to kNever below. The
            // max keeps `from` from moving back when a span ends inside an earlier one.
            from = std::max<int>(from, s.to + 1);
        }
        windows_[cell][n++] = Window{from, kNever};
    }
    windowCount_[cell] = n;
}

void Router::push(int cell, int window, int time, int action) {
    // One state per window of each cell; the window index stays below kSlots.
    const int state = cell * kSlots + window;
    // Only a strictly earlier arrival replaces a state's best. The older ring entry then goes
    // stale and is skipped when its bucket is taken.
    if (stamp_[state] != run_) {
        stamp_[state] = run_;
        done_[state] = false;
    } else if (time >= best_[state]) {
        return;
    }
    best_[state] = time;
    action_[state] = static_cast<std::int8_t>(action);
    ring_[time % kRing].push_back(static_cast<std::int16_t>(state));
    ++pending_;
}

void Router::run(const Board& board, const Forecast& forecast, int x, int y, int hold,
                 const std::array<int, kCells>* shutAt) {
    // When run_ wraps to 0, every stamp is reset so no old stamp can match a new run.
    if (++run_ == 0) { // wrapped: forget every stamp
        stamp_.fill(0);
        windowStamp_.fill(0);
        run_ = 1;
    }
    board_ = &board;
    forecast_ = &forecast;
    settle_.fill(kNever);
    reach_.fill(kNever);
    settleAction_.fill(kWait);
    reachAction_.fill(kWait);
    settledCount_ = 0;
    // Only a run cut short at its first settled cell leaves entries in the ring.
    if (ringDirty_)
        for (auto& bucket : ring_)
            bucket.clear();
    ringDirty_ = false;
    pending_ = 0;

    const int startCell = cellAt(y / cellSize, x / cellSize);
    // Burning in its own cell during the hold leaves every result at kNever, so doomed() is true.
    for (int t = 0; t <= hold; ++t)
        if (forecast.burningAt(startCell, t))
            return;

    auto windowOf = [&](int cell, int tick) {
        ensureWindows(cell);
        for (int k = 0; k < windowCount_[cell]; ++k)
            if (windows_[cell][k].from <= tick && tick <= windows_[cell][k].to)
                return k;
        return -1;
    };

    if (centred(x, y)) {
        const int w = windowOf(startCell, hold);
        if (w >= 0)
            push(startCell, w, hold, hold > 0 ? kWait : -1);
    } else {
        // Between two centres: on along the axis of travel, either way. (A key across it
        // would only slide the player to the same centre by the corner assist.)
        const bool vertical = x % cellSize == cellSize / 2;
        for (int dir = vertical ? dirUp : dirLeft, n = 0; n < 2; ++dir, ++n) {
            int px = x;
            int py = y;
            for (int tick = hold + 1; tick <= hold + kTicksPerCell; ++tick) {
                // A cell counts as enterable from the tick after it opens.
                const auto open = [&](int cell) { return forecast.openAt(cell) <= tick - 1; };
                if (!stepPixels(px, py, dir, open))
                    break;
                const int cell = cellAt(py / cellSize, px / cellSize);
                if (forecast.burningAt(cell, tick))
                    break;
                if (centred(px, py)) {
                    const int w = windowOf(cell, tick);
                    if (w >= 0)
                        push(cell, w, tick, hold > 0 ? kWait : dir);
                    break;
                }
            }
        }
    }

    for (int now = 0; pending_ > 0; ++now) {
        std::vector<std::int16_t>& bucket = ring_[now % kRing];
        for (std::size_t k = 0; k < bucket.size(); ++k) {
            const int state = bucket[k];
            --pending_;
            if (stamp_[state] != run_ || done_[state] || best_[state] != now)
                continue; // stamps are current: only pushed states are in the ring
            const struct {
                int time;
                int state;
            } top{now, state};
            done_[top.state] = true;
            const int cell = top.state / kSlots;
            const Window here = windows_[cell][top.state % kSlots];
            const int arrived = top.time;
            const int action = action_[top.state];
            const int shown = action < 0 ? kWait : action;
            // States come out in time order, so the first one taken for a cell is its earliest
            // arrival.
            if (reach_[cell] == kNever) {
                reach_[cell] = arrived;
                reachAction_[cell] = static_cast<std::int8_t>(shown);
            }
            // Only a window with no end lets the player stay for good.
            if (here.to == kNever && settle_[cell] == kNever) {
                settle_[cell] = arrived;
                settleAction_[cell] = static_cast<std::int8_t>(shown);
                ++settledCount_;
                if (stopAtFirst_) {
                    ringDirty_ = true; // entries are left behind: the next run clears them
                    return;
                }
            }
            for (int dir = 0; dir < 4; ++dir) {
                const int next = cell + kStep[dir];
                if (board.tile[next] == Tile::wall)
                    continue;
                const int open = forecast.openAt(next);
                if (open == kNever)
                    continue;
                ensureWindows(next);
                const int own = ticksInOwnCell(dir);
                const int shut = shutAt != nullptr ? (*shutAt)[next] : kNever;
                for (int k = 0; k < windowCount_[next]; ++k) {
                    const Window there = windows_[next][k];
                    if (there.to < arrived + kTicksPerCell)
                        continue;
                    // Leave no sooner than arrival or the neighbour's opening, and late enough to
                    // cross in as the window starts. Example: arrival 5, window from 20, going
                    // down (own 3) gives leave max(5, open, 16), so the player crosses at tick 20.
                    const int leave = std::max({arrived, open, there.from - own - 1});
                    // Later windows only push `leave` later, so once the current window or the
                    // shut tick is missed, none of them can work.
                    if (leave + own > here.to || leave + own + 1 >= shut)
                        break;
                    if (leave + kTicksPerCell > there.to)
                        continue;
                    // A start with no first action takes the direction if it moves at once, else
                    // kWait.
                    const int first = action >= 0 ? action : (leave == 0 ? dir : kWait);
                    push(next, k, leave + kTicksPerCell, first);
                }
            }
        }
        // The bucket is emptied before the ring comes round to it again.
        bucket.clear();
    }
}

} // namespace quorvane::ai
