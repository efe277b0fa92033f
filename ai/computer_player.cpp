#include "ai/computer_player.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace quorvane::ai {

namespace {

constexpr int kTickCost = 2;        // appeal lost per tick of walking
constexpr int kBonusAppeal = 500;   // a bonus lying free
constexpr int kBrickValue = 60;     // a brick a bomb would burn
constexpr int kInLineValue = 120;   // the other player stands in the bomb's cross
constexpr int kPressureValue = 300; // the other player would have to react at once
constexpr int kKillValue = 5000;    // the other player could not get away at all
constexpr int kCrowdPenalty = 60;   // per cell nearer than kCrowdDistance, when fleeing
constexpr int kCrowdDistance = 5;
constexpr int kPocketPenalty = 500;  // a dead end the other player could shut with a bomb
constexpr int kPocketSlack = 3;      // ... reaching its mouth no later than this after me
constexpr int kAmbushRange = 10;     // looks for ambushes with the other player this near
constexpr int kAmbushWalk = 40;      // ... in cells it can reach within this many ticks
constexpr int kAmbushLead = 24;      // ... that a flame reaches at most this long after it
constexpr int kSoon = 40;            // a flame due within this many ticks makes it flee first
constexpr int kChainThreatDepth = 3; // bombs set off in turn by a bomb it could drop
constexpr int kStayBonus = 80;       // keeps the previous goal when others are as good
constexpr int kApproachStep = 10;    // appeal per cell closer to the other player, per aggression
constexpr int kUnsafeDropPause = 64; // ticks before trying an unsafe drop spot again

const PlayerState& playerOf(const MatchState& st, int n) {
    return n == 1 ? st.player1 : st.player2;
}

int cellOfPlayer(const PlayerState& p) {
    return cellAt(p.y / cellSize, p.x / cellSize);
}

} // namespace

bool parseLevel(std::string_view word, Level& level) {
    if (word == "easy")
        level = Level::easy;
    else if (word == "normal")
        level = Level::normal;
    else if (word == "hard")
        level = Level::hard;
    else
        return false;
    return true;
}

const char* levelName(Level level) {
    switch (level) {
    case Level::easy:
        return "easy";
    case Level::normal:
        return "normal";
    case Level::hard:
        return "hard";
    }
    return "?";
}

Traits Traits::of(Level level) {
    switch (level) {
    case Level::easy:
        return Traits{22, 3, 1, 0, false, 120, 0};
    case Level::normal:
        return Traits{8, 1, 2, 0, false, 40, 1};
    case Level::hard:
        break;
    }
    return Traits{0, 1, 3, 18, true, 0, Forecast::kAllChains};
}

ComputerPlayer::ComputerPlayer(int player, Level level, std::uint64_t seed)
    : me_(player == 2 ? 2 : 1), foe_(player == 2 ? 1 : 2), level_(level),
      traits_(Traits::of(level)), seed_(seed) {}

PlayerCommand ComputerPlayer::command(int action, bool bomb) const {
    PlayerCommand c;
    c.up = action == dirUp;
    c.down = action == dirDown;
    c.left = action == dirLeft;
    c.right = action == dirRight;
    c.verticalFirst = c.up || c.down;
    c.bomb = bomb;
    return c;
}

void ComputerPlayer::measureFoeDistance(int foeCell) {
    // Cells from the other player, bricks counting as three (they have to burn first).
    int bricks = 0;
    for (int i = 0; i < kCells; ++i)
        bricks += now_.board.tile[i] == Tile::brick;
    if (foeCell == foeDistanceCell_ && bricks == foeDistanceBricks_)
        return;
    foeDistanceCell_ = foeCell;
    foeDistanceBricks_ = bricks;
    foeDistance_.fill(kNever);
    // Dial's buckets: costs are 1 to 3.
    std::array<std::vector<int>, 4> buckets;
    foeDistance_[foeCell] = 0;
    buckets[0].push_back(foeCell);
    int pending = 1;
    for (int d = 0; pending > 0; ++d) {
        std::vector<int>& bucket = buckets[d % 4];
        for (std::size_t k = 0; k < bucket.size(); ++k) {
            const int cell = bucket[k];
            --pending;
            if (foeDistance_[cell] != d)
                continue;
            for (int dir = 0; dir < 4; ++dir) {
                const int next = cell + kStep[dir];
                const Tile t = now_.board.tile[next];
                if (t == Tile::wall)
                    continue;
                const int cost = t == Tile::brick ? 3 : t == Tile::bomb ? 2 : 1;
                if (d + cost < foeDistance_[next]) {
                    foeDistance_[next] = d + cost;
                    buckets[(d + cost) % 4].push_back(next);
                    ++pending;
                }
            }
        }
        bucket.clear();
    }
}

int ComputerPlayer::bricksReached(int cell, int power) const {
    int bricks = 0;
    for (int dir = 0; dir < 4; ++dir) {
        int at = cell;
        for (int i = 1; i <= power; ++i) {
            at += kStep[dir];
            const Tile t = now_.board.tile[at];
            if (t == Tile::wall || t == Tile::bomb)
                break;
            if (t == Tile::fire && now_.board.brickFlame[at])
                break;
            if (t == Tile::brick) {
                bricks += now_.forecast.openAt(at) == kNever;
                break;
            }
        }
    }
    return bricks;
}

bool ComputerPlayer::inLine(int from, int to, int power) const {
    const int dr = rowOf(to) - rowOf(from);
    const int dc = colOf(to) - colOf(from);
    if ((dr != 0 && dc != 0) || std::abs(dr) + std::abs(dc) > power)
        return false;
    if (dr == 0 && dc == 0)
        return true;
    const int step = dr > 0 ? kSide : dr < 0 ? -kSide : dc > 0 ? 1 : -1;
    for (int at = from + step; at != to; at += step) {
        const Tile t = now_.board.tile[at];
        if (t == Tile::wall || t == Tile::brick || t == Tile::bomb)
            return false;
        if (t == Tile::fire && now_.board.brickFlame[at])
            return false;
    }
    return true;
}

void ComputerPlayer::valueCells(const MatchState& st) {
    const PlayerState& self = playerOf(st, me_);
    const PlayerState& foe = playerOf(st, foe_);
    const int foeCell = cellOfPlayer(foe);
    measureFoeDistance(foeCell);
    const Board& board = now_.board;
    const bool armed = self.bombsOut < self.maxBombs;
    const int era = tick_ / 96;
    findPockets(st);
    const bool foeArmed = foe.alive && (foe.bombsOut < foe.maxBombs || foe.bombsOut > 0);
    for (int c = 0; c < kCells; ++c) {
        bonus_[c] = approach_[c] = whim_[c] = spot_[c] = trap_[c] = 0;
        if (wary() && foeArmed && depth_[c] > 0 &&
            foeDistance_[mouth_[c]] <= depth_[c] + kPocketSlack)
            trap_[c] = kPocketPenalty;
        const Tile t = board.tile[c];
        if (t == Tile::wall)
            continue;
        if ((t == Tile::bonusBomb || t == Tile::bonusFire) && !now_.forecast.burnsFrom(c, 0))
            bonus_[c] = kBonusAppeal;
        if (foe.alive && foeDistance_[c] < kNever)
            approach_[c] = -traits_.aggression * kApproachStep * std::min(foeDistance_[c], 40);
        if (traits_.whim > 0)
            whim_[c] = static_cast<int>(
                mix(mix(seed_, static_cast<std::uint64_t>(c)), static_cast<std::uint64_t>(era)) %
                static_cast<std::uint64_t>(traits_.whim));
        if (!walkable(t) || avoidUntil_[c] > tick_ || now_.route.reachAt(c) == kNever)
            continue;
        int spot = bricksReached(c, self.power) * kBrickValue;
        if (foe.alive && inLine(c, foeCell, self.power))
            spot += kInLineValue;
        spot_[c] = armed ? spot : spot / 2;
    }
}

int ComputerPlayer::bestSettle(const Router& route, Aim aim) const {
    int best = -1;
    int bestScore = INT_MIN;
    for (int c = 0; c < kCells; ++c) {
        const int t = route.settleAt(c);
        if (t == kNever)
            continue;
        int score = bonus_[c] + whim_[c] - kTickCost * t - trap_[c];
        switch (aim) {
        case Aim::goal:
            score += spot_[c] + approach_[c];
            break;
        case Aim::escape:
            score -= kCrowdPenalty * std::max(0, kCrowdDistance - foeDistance_[c]);
            break;
        }
        if (c == lastGoal_ && t > 0)
            score += kStayBonus;
        if (score > bestScore) {
            bestScore = score;
            best = c;
        }
    }
    return best;
}

void ComputerPlayer::findPockets(const MatchState& st) {
    // Dead ends: peel cells with one open neighbour off the walkable arena until none is
    // left; what was peeled hangs off the rest by a mouth, at some depth behind it.
    const Board& board = now_.board;
    const int here = cellOfPlayer(playerOf(st, me_));
    std::array<std::int8_t, kCells> degree{};
    std::array<bool, kCells> open{};
    for (int c = 0; c < kCells; ++c)
        open[c] = walkable(board.tile[c]) || c == here;
    int queue[kCells];
    int head = 0;
    int tail = 0;
    std::array<bool, kCells> peeled{};
    for (int c = 0; c < kCells; ++c) {
        if (!open[c])
            continue;
        for (int dir = 0; dir < 4; ++dir)
            degree[c] += open[c + kStep[dir]];
        if (degree[c] <= 1) {
            peeled[c] = true;
            queue[tail++] = c;
        }
    }
    int lastPeeled = -1;
    while (head < tail) {
        const int c = queue[head++];
        lastPeeled = c;
        for (int dir = 0; dir < 4; ++dir) {
            const int n = c + kStep[dir];
            if (open[n] && !peeled[n] && --degree[n] <= 1) {
                peeled[n] = true;
                queue[tail++] = n;
            }
        }
    }
    // Depth: steps from the nearest unpeeled cell, the pocket's mouth.
    head = tail = 0;
    depth_.fill(-1);
    for (int c = 0; c < kCells; ++c) {
        mouth_[c] = c;
        if (open[c] && !peeled[c]) {
            depth_[c] = 0;
            queue[tail++] = c;
        }
    }
    if (tail == 0 && lastPeeled >= 0) { // a tree: its last peeled cell stands for the core
        depth_[lastPeeled] = 0;
        queue[tail++] = lastPeeled;
    }
    while (head < tail) {
        const int c = queue[head++];
        for (int dir = 0; dir < 4; ++dir) {
            const int n = c + kStep[dir];
            if (open[n] && depth_[n] < 0) {
                depth_[n] = depth_[c] + 1;
                mouth_[n] = mouth_[c];
                queue[tail++] = n;
            }
        }
    }
}

void ComputerPlayer::measureShut(const MatchState& st) {
    // When the other player could first stand in each cell with a bomb to drop: its walk
    // there (2 pixels a tick, bombs and bricks in the way) or, with all its bombs out, the
    // first burst that gives one back, whichever is later.
    shut_.fill(kNever);
    const PlayerState& foe = playerOf(st, foe_);
    if (!wary() || !foe.alive)
        return;
    const Board& board = now_.board;
    int ready = 0;
    if (foe.bombsOut >= foe.maxBombs) {
        ready = kNever;
        for (int c = 0; c < kCells; ++c)
            if (board.fuse[c] >= 0 && board.owner[c] == foe_)
                ready = std::min(ready, now_.forecast.openAt(c));
        if (ready == kNever)
            return;
    }
    std::array<int, kCells> steps;
    steps.fill(-1);
    int queue[kCells];
    int head = 0;
    int tail = 0;
    const int start = cellOfPlayer(foe);
    steps[start] = 0;
    queue[tail++] = start;
    while (head < tail) {
        const int c = queue[head++];
        shut_[c] = ready + std::max(0, steps[c] * 8 - 4);
        for (int dir = 0; dir < 4; ++dir) {
            const int n = c + kStep[dir];
            if (steps[n] < 0 && walkable(board.tile[n])) {
                steps[n] = steps[c] + 1;
                queue[tail++] = n;
            }
        }
    }
}

void ComputerPlayer::addChainThreats(const MatchState& st, const Board& board, const Forecast& base,
                                     Forecast& forecast) const {
    // A bomb the other player drops where a flame is due sets off with that flame: its
    // cross burns at once, long before its own fuse would run out, and so do the crosses
    // of the bombs it reaches in turn.
    const PlayerState& foe = playerOf(st, foe_);
    if (!foe.alive)
        return;
    std::array<int, kCells> seen;
    seen.fill(-1);
    const auto cross = [&](auto& self, int centre, int power, int burn, int mark,
                           int depth) -> void {
        seen[centre] = mark;
        forecast.addDanger(centre, burn, burn + flameStart - 1);
        for (int dir = 0; dir < 4; ++dir) {
            int at = centre;
            for (int i = 1; i <= power; ++i) {
                at += kStep[dir];
                const Tile t = board.tile[at];
                if (t == Tile::wall || (t == Tile::fire && board.brickFlame[at]))
                    break;
                if (t == Tile::bomb) {
                    if (seen[at] != mark && depth < kChainThreatDepth && base.openAt(at) > burn)
                        self(self, at, board.power[at], burn, mark, depth + 1);
                    break;
                }
                forecast.addDanger(at, burn, burn + flameStart - 1);
                if (t == Tile::brick)
                    break;
            }
        }
    };
    for (int x = 0; x < kCells; ++x) {
        const int ready = shut_[x];
        if (ready >= kNever || !board.canPlace(x))
            continue;
        int burn = kNever;
        for (const Span& span : base.spans(x))
            if (span.from > ready + 1) {
                burn = span.from;
                break;
            }
        if (burn < kNever)
            cross(cross, x, foe.power, burn, x, 0);
    }
}

ComputerPlayer::Drop ComputerPlayer::tryDrop(const MatchState& st, int dropValue) {
    const PlayerState& self = playerOf(st, me_);
    const PlayerState& foe = playerOf(st, foe_);
    const int here = cellOfPlayer(self);
    Drop drop;
    trial_.board = now_.board;
    // Pressed now, the bomb is laid at the end of the next tick with a full fuse.
    trial_.board.place(here, fuseStart + 1, self.power, me_);
    trial_.settle(self.x, self.y, traits_.chainDepth);
    if (trial_.route.doomed())
        return drop;

    int value = dropValue;
    if (foe.alive && foeDistance_[here] <= self.power + 6) {
        if (!foeRoute_.survives(trial_.board, trial_.forecast, foe.x, foe.y))
            value += kKillValue;
        else if (traits_.pressureLag > 0 && !foeRoute_.survives(trial_.board, trial_.forecast,
                                                                foe.x, foe.y, traits_.pressureLag))
            value += kPressureValue;
    }
    if (value <= 0)
        return drop;

    // Also a way out that does not pass where the other player could shut it first.
    const Router* escapeRoute = &trial_.route;
    if (wary()) {
        guardedForecast_ = trial_.forecast;
        addChainThreats(st, trial_.board, trial_.forecast, guardedForecast_);
        guardedTrial_.run(trial_.board, guardedForecast_, self.x, self.y, 0, &shut_);
        if (guardedTrial_.doomed()) {
            if (value < kKillValue)
                return drop;
        } else {
            escapeRoute = &guardedTrial_;
        }
    }
    const int escape = bestSettle(*escapeRoute, Aim::escape);
    if (escape < 0)
        return drop;
    drop.action = escapeRoute->settleAction(escape);
    // The bomb lands where the player stands after this tick's step: it must be this cell.
    if (drop.action != kWait) {
        int x = self.x;
        int y = self.y;
        stepPixels(x, y, drop.action, [&](int cell) { return trial_.forecast.openAt(cell) <= 0; });
        if (cellAt(y / cellSize, x / cellSize) != here) {
            drop.notYet = true;
            return drop;
        }
    }
    drop.ok = true;
    escapeGoal_ = escape;
    return drop;
}

PlayerCommand ComputerPlayer::decide(const MatchState& st) {
    ++tick_;
    const PlayerState& self = playerOf(st, me_);
    const PlayerState& foe = playerOf(st, foe_);
    if (st.screen != Screen::battle || !self.alive) {
        last_ = PlayerCommand{};
        return last_;
    }
    // A slow player looks again only every few ticks, and at every cell centre, where it
    // would otherwise walk on past its turn.
    if (traits_.thinkEvery > 1 && (tick_ - 1) % traits_.thinkEvery != 0 &&
        !centred(self.x, self.y)) {
        PlayerCommand keep = last_;
        keep.bomb = false;
        return keep;
    }

    // A player that has not moved nor dropped a bomb for a long while is not laying traps.
    if (foe.x != foeX_ || foe.y != foeY_ || foe.bombsOut != foeBombs_) {
        foeX_ = foe.x;
        foeY_ = foe.y;
        foeBombs_ = foe.bombsOut;
        foeStillSince_ = tick_;
    }

    now_.board = Board::read(st, foe_, traits_.unseenAge);
    now_.settle(self.x, self.y, traits_.chainDepth);
    valueCells(st);

    const int here = cellOfPlayer(self);
    const bool armed = self.bombsOut < self.maxBombs && foe.alive;

    // While a flame is coming for the cell it stands in, it looks for safety first.
    bool endangered = false;
    for (const Span& span : now_.forecast.spans(here))
        endangered = endangered || (span.to >= 0 && span.from <= kSoon);

    // Ways that also stay clear of the flames the other player could bring forward by
    // dropping a bomb where a flame is due and, while fleeing, of cells it could shut with
    // a bomb before they are passed; with none such, any way.
    measureShut(st);
    const Router* route = &now_.route;
    if (wary()) {
        guardedForecast_ = now_.forecast;
        addChainThreats(st, now_.board, now_.forecast, guardedForecast_);
        if (now_.forecast.burnsFrom(here, 0)) {
            guarded_.run(now_.board, guardedForecast_, self.x, self.y, 0, &shut_);
            if (!guarded_.doomed())
                route = &guarded_;
        }
        if (route == &now_.route) {
            guarded_.run(now_.board, guardedForecast_, self.x, self.y);
            if (!guarded_.doomed())
                route = &guarded_;
        }
    }

    const Aim aim = endangered ? Aim::escape : Aim::goal;
    // Between two cell centres it keeps its goal while that stays safe to reach; it
    // chooses anew at centres, so it does not turn back and forth on the way.
    const bool midway = !centred(self.x, self.y);
    const int goal = midway && lastGoal_ >= 0 && route->settleAt(lastGoal_) != kNever
                         ? lastGoal_
                         : bestSettle(*route, aim);

    if (armed && now_.board.canPlace(here) && avoidUntil_[here] <= tick_ &&
        (goal == here || foeDistance_[here] <= self.power + 2)) {
        // On the way somewhere else it drops only at the other player.
        const bool inLineHere = foe.alive && inLine(here, cellOfPlayer(foe), self.power);
        const int value = goal == here ? spot_[here] : inLineHere ? traits_.aggression * 40 : 0;
        const Drop drop = tryDrop(st, value);
        if (drop.ok) {
            lastGoal_ = escapeGoal_;
            last_ = command(drop.action, true);
            return last_;
        }
        if (goal == here && !drop.notYet) {
            // Nothing to do here after all: choose again without holding on to this cell.
            avoidUntil_[here] = tick_ + kUnsafeDropPause;
            lastGoal_ = -1;
            valueCells(st);
            const int other = bestSettle(*route, aim);
            if (other >= 0) {
                lastGoal_ = other;
                escapeGoal_ = -1;
                last_ = command(route->settleAction(other), false);
                return last_;
            }
        }
    }
    // An ambush: a cell a coming flame will reach soon, in line with the other player, where
    // a bomb dropped in time goes off with that flame before the other player can get away.
    if (traits_.pressureLag > 0 && armed && !endangered) {
        const int target = findAmbush(st);
        if (target >= 0 && target != here) {
            lastGoal_ = -1;
            escapeGoal_ = -1;
            last_ = command(now_.route.reachAction(target), false);
            return last_;
        }
    }
    if (goal < 0) {
        last_ = command(kWait, false);
        return last_;
    }
    lastGoal_ = goal;
    escapeGoal_ = -1;
    last_ = command(route->settleAction(goal), false);
    return last_;
}

int ComputerPlayer::findAmbush(const MatchState& st) {
    const PlayerState& self = playerOf(st, me_);
    const PlayerState& foe = playerOf(st, foe_);
    const int foeCell = cellOfPlayer(foe);
    if (foeDistance_[cellOfPlayer(self)] > kAmbushRange)
        return -1;
    constexpr int kTried = 2;
    int picks[kTried];
    int keys[kTried];
    int n = 0;
    for (int x = 0; x < kCells; ++x) {
        const int reach = now_.route.reachAt(x);
        if (reach > kAmbushWalk || !now_.board.canPlace(x) || !inLine(x, foeCell, self.power))
            continue;
        int burn = kNever;
        for (const Span& span : now_.forecast.spans(x))
            if (span.from > reach + 1) {
                burn = span.from;
                break;
            }
        if (burn - reach > kAmbushLead)
            continue;
        const int key = burn;
        int at = n < kTried ? n++ : kTried;
        while (at > 0 && keys[at - 1] > key) {
            if (at < kTried) {
                picks[at] = picks[at - 1];
                keys[at] = keys[at - 1];
            }
            --at;
        }
        if (at < kTried) {
            picks[at] = x;
            keys[at] = key;
        }
    }
    for (int k = 0; k < n; ++k) {
        const int x = picks[k];
        const int reach = now_.route.reachAt(x);
        trial_.board = now_.board;
        trial_.board.place(x, fuseStart + 1 + reach, self.power, me_);
        trial_.forecast.compute(trial_.board, traits_.chainDepth);
        if (foeRoute_.survives(trial_.board, trial_.forecast, foe.x, foe.y, traits_.pressureLag))
            continue;
        if (trial_.route.survives(trial_.board, trial_.forecast, colOf(x) * cellSize + cellSize / 2,
                                  rowOf(x) * cellSize + cellSize / 2, reach))
            return x;
    }
    return -1;
}

} // namespace quorvane::ai
