/*
 * Turns the match state into a compact board, then runs its bombs forward to forecast, per cell,
 * the tick stretches in which it burns and the tick it opens to walkers. Board::read fills the
 * arrays. Forecast::compute copies them into a Sim, lists the live bombs in column order, then
 * repeats a fuse pass and a flame pass per tick, jumping over ticks where only timers count down.
 * Sim::burst writes open times straight into the forecast through its pointer, and the flame pass
 * records each finished flame as a span. compute clears all spans, so addDanger stretches must be
 * added after it.
 */
#include "ai/board.h"

#include <algorithm>

namespace quorvane::ai {

Board Board::read(const MatchState& st, int unseenOwner, int unseenAge) {
    Board b;
    for (int r = 0; r < kSide; ++r) {
        for (int c = 0; c < kSide; ++c) {
            const int i = cellAt(r, c);
            Tile t = Tile::empty;
            switch (st.arena[r][c]) {
            case cellWall:
                t = Tile::wall;
                break;
            case cellBrick:
                t = Tile::brick;
                break;
            case cellBomb:
                t = Tile::bomb;
                break;
            case cellFire:
                t = Tile::fire;
                break;
            case cellBonusBomb:
                t = Tile::bonusBomb;
                break;
            case cellBonusFire:
                t = Tile::bonusFire;
                break;
            default:
                t = Tile::empty;
                break;
            }
            const BombSlot& bomb = st.bombs[r][c];
            b.fuse[i] = -1;
            b.power[i] = 0;
            b.owner[i] = 0;
            if (bomb.fuse >= 0) {
                // fuseStart - fuse is taken as the bomb's age. With unseenAge 0 the test can never
                // hold, so every bomb is read.
                const bool unseen = bomb.owner == unseenOwner && t == Tile::bomb &&
                                    fuseStart - bomb.fuse < unseenAge;
                if (unseen) {
                    t = Tile::empty;
                } else {
                    b.fuse[i] = static_cast<std::int16_t>(bomb.fuse);
                    // The reach is clamped to 0..127 so it fits the int8 array.
                    b.power[i] = static_cast<std::int8_t>(std::clamp(bomb.power, 0, 127));
                    b.owner[i] = static_cast<std::int8_t>(bomb.owner);
                }
            }
            const FireSlot& fire = st.fires[r][c];
            // Only fire tiles carry a timer. A negative timer on a fire tile is read as 0, so the
            // flame ends on the next flame pass.
            b.flame[i] = t == Tile::fire ? static_cast<std::int16_t>(std::max(fire.timer, 0)) : -1;
            b.brickFlame[i] = t == Tile::fire && fire.piece == FirePiece::brick;
            b.tile[i] = t;
        }
    }
    return b;
}

bool Board::canPlace(int cell) const {
    // Fire is walkable but still excluded. Bomb, wall and brick tiles fail walkable, which leaves
    // empty and bonus tiles with no live fuse.
    return fuse[cell] < 0 && tile[cell] != Tile::fire && walkable(tile[cell]);
}

void Board::place(int cell, int bombFuse, int bombPower, int bombOwner) {
    tile[cell] = Tile::bomb;
    fuse[cell] = static_cast<std::int16_t>(bombFuse);
    power[cell] = static_cast<std::int8_t>(bombPower);
    owner[cell] = static_cast<std::int8_t>(bombOwner);
}

bool Forecast::burningAt(int cell, int tick) const {
    for (const Span& s : spans(cell))
        if (tick >= s.from && tick <= s.to)
            return true;
    return false;
}

bool Forecast::burnsFrom(int cell, int tick) const {
    for (const Span& s : spans(cell))
        if (s.to >= tick)
            return true;
    return false;
}

void Forecast::addSpan(int cell, int from, int to) {
    std::uint8_t& n = count_[cell];
    if (n == kMaxSpans) {
        // The arrays are full, so the last stretch is stretched to the new end instead. In
        // compute, ends arrive in rising tick order, so this only widens it and covers any gap
        // between the two stretches.
        spans_[cell][n - 1].to = static_cast<std::int16_t>(to); // merged: never too hopeful
        return;
    }
    spans_[cell][n++] = Span{static_cast<std::int16_t>(from), static_cast<std::int16_t>(to)};
}

void Forecast::addDanger(int cell, int from, int to) {
    std::uint8_t& n = count_[cell];
    auto& list = spans_[cell];
    // Kept in order of start; overlaps are fine, the route search takes them as one.
    int at = n;
    if (n == kMaxSpans) {
        // Full: widen the nearest stretch instead, never too hopeful.
        Span& last = list[n - 1];
        last.from = static_cast<std::int16_t>(std::min<int>(last.from, from));
        last.to = static_cast<std::int16_t>(std::max<int>(last.to, to));
        std::sort(list.begin(), list.begin() + n,
                  [](const Span& a, const Span& b) { return a.from < b.from; });
        return;
    }
    // Insertion step that keeps the list sorted by start. A new stretch goes after any stretch
    // with an equal start.
    while (at > 0 && list[at - 1].from > from) {
        list[at] = list[at - 1];
        --at;
    }
    list[at] = Span{static_cast<std::int16_t>(from), static_cast<std::int16_t>(to)};
    ++n;
    // Only the insertion path pushes quiet_ past the danger's end.
    quiet_ = std::max(quiet_, to + 1);
}

namespace {

// The working copy the forecast runs on.
struct Sim {
    std::array<Tile, kCells> tile;
    std::array<std::int16_t, kCells> fuse;
    std::array<std::int8_t, kCells> power;
    std::array<std::int16_t, kCells> flame;
    std::array<bool, kCells> brickFlame;
    // Kept when a burning cell is lit again, so a relit flame yields one span from its first tick.
    std::array<std::int16_t, kCells> since; // first tick of the current flame
    std::array<std::int16_t, kCells> fires; // cells with a flame timer, in any order
    int fireCount = 0;
    int tick = 0;
    int chainDepth = Forecast::kAllChains;
    // Points at the forecast's open_ array, which burst fills with the tick each bomb or brick
    // cell bursts.
    std::array<int, kCells>* open = nullptr;

    void light(int cell, bool brick) {
        if (tile[cell] != Tile::fire || flame[cell] < 0)
            since[cell] = static_cast<std::int16_t>(tick);
        if (flame[cell] < 0)
            fires[fireCount++] = static_cast<std::int16_t>(cell);
        tile[cell] = Tile::fire;
        flame[cell] = flameStart;
        brickFlame[cell] = brick;
    }

    void burst(int cell, int depth = 0) {
        if (tile[cell] == Tile::bomb)
            (*open)[cell] = tick;
        const int reach = power[cell];
        light(cell, false);
        for (int d = 0; d < 4; ++d) {
            // The rules lay the arms down, up, right, left.
            static constexpr int order[4] = {dirDown, dirUp, dirRight, dirLeft};
            const int step = kStep[order[d]];
            int at = cell;
            for (int i = 1; i <= reach; ++i) {
                at += step;
                const Tile t = tile[at];
                if (t == Tile::wall)
                    break;
                // An arm runs through an older flame without resetting its timer, but it stops at
                // a burning brick.
                if (t == Tile::fire) {
                    if (brickFlame[at])
                        break;
                    continue;
                }
                if (t == Tile::brick) {
                    light(at, true);
                    (*open)[at] = tick;
                    break;
                }
                if (t == Tile::bomb) {
                    if (depth < chainDepth) {
                        // The chained bomb's fuse is set to 0 and stays 0, so the fuse pass bursts
                        // it again when it reaches that bomb. This happens on the same tick if the
                        // bomb comes later in column order, and on the next tick if it comes
                        // earlier. Past chainDepth the arm stops and the bomb keeps its own fuse.
                        fuse[at] = 0;
                        burst(at, depth + 1);
                    }
                    break;
                }
                light(at, false);
            }
        }
    }
};

} // namespace

void Forecast::compute(const Board& board, int chainDepth) {
    Sim sim;
    sim.chainDepth = chainDepth;
    sim.tile = board.tile;
    sim.fuse = board.fuse;
    sim.power = board.power;
    sim.flame = board.flame;
    sim.brickFlame = board.brickFlame;
    sim.open = &open_;
    count_.fill(0);

    // Live bombs in the order of the fuse pass: column by column, row by row.
    std::array<std::int16_t, kCells> bombs;
    int bombCount = 0;
    for (int c = 0; c < kSide; ++c)
        for (int r = 0; r < kSide; ++r)
            if (board.fuse[cellAt(r, c)] >= 0)
                bombs[bombCount++] = static_cast<std::int16_t>(cellAt(r, c));

    for (int i = 0; i < kCells; ++i) {
        const Tile t = board.tile[i];
        // Walls and unburnt bricks start at kNever, and burst overwrites the bricks it reaches.
        open_[i] = walkable(t) ? 0 : kNever;
        if (board.flame[i] >= 0) {
            // Flames already burning are counted from tick 0.
            sim.since[i] = 0;
            sim.fires[sim.fireCount++] = static_cast<std::int16_t>(i);
        }
    }

    while (bombCount > 0 || sim.fireCount > 0) {
        // Skip the ticks in which timers only count down.
        int quietTicks = kNever;
        for (int k = 0; k < bombCount; ++k)
            quietTicks = std::min<int>(quietTicks, sim.fuse[bombs[k]]);
        for (int k = 0; k < sim.fireCount; ++k)
            quietTicks = std::min<int>(quietTicks, sim.flame[sim.fires[k]]);
        if (quietTicks > 0) {
            for (int k = 0; k < bombCount; ++k)
                sim.fuse[bombs[k]] = static_cast<std::int16_t>(sim.fuse[bombs[k]] - quietTicks);
            for (int k = 0; k < sim.fireCount; ++k)
                sim.flame[sim.fires[k]] =
                    static_cast<std::int16_t>(sim.flame[sim.fires[k]] - quietTicks);
            sim.tick += quietTicks;
        }
        ++sim.tick;
        // The fuse pass.
        for (int k = 0; k < bombCount; ++k) {
            const int b = bombs[k];
            // A bomb bursts when its fuse reads 0, and the decrement then drops it to -1, which
            // removes it from the list below.
            if (sim.fuse[b] == 0)
                sim.burst(b);
            if (sim.fuse[b] >= 0)
                --sim.fuse[b];
        }
        int kept = 0;
        for (int k = 0; k < bombCount; ++k)
            if (sim.fuse[bombs[k]] >= 0)
                bombs[kept++] = bombs[k];
        bombCount = kept;
        // The flame pass.
        kept = 0;
        for (int k = 0; k < sim.fireCount; ++k) {
            const int f = sim.fires[k];
            if (sim.flame[f] == 0) {
                sim.tile[f] = Tile::empty;
                // A flame lit on tick T with timer flameStart reaches 0 on tick T+flameStart and
                // so spans T..T+flameStart-1. addDanger callers use the same length.
                addSpan(f, sim.since[f], sim.tick - 1);
            }
            // A flame lit during this tick's fuse pass is decremented on that same tick.
            --sim.flame[f];
            if (sim.flame[f] >= 0)
                sim.fires[kept++] = static_cast<std::int16_t>(f);
        }
        sim.fireCount = kept;
    }
    // The loop stops once no bombs or flames are left, so an empty board gives 0.
    quiet_ = sim.tick;
}

} // namespace quorvane::ai
