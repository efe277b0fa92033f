#include "computer_player.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

namespace quorvane::ai {

namespace {

constexpr int kTickCost = 2;         // appeal lost per tick of walking
constexpr int kBonusAppeal = 500;    // a bonus lying free
constexpr int kBrickValue = 60;      // a brick a bomb would burn
constexpr int kInLineValue = 120;    // the other player stands in the bomb's cross
constexpr int kPressureValue = 300;  // the other player would have to react at once
constexpr int kKillValue = 5000;     // the other player could not get away at all
constexpr int kThreatPenalty = 400;  // no way out should the other player drop a bomb now
constexpr int kStayBonus = 20;       // keeps the previous goal when others are as good
constexpr int kApproachStep = 10;    // appeal per cell closer to the other player, per aggression
constexpr int kUnsafeDropPause = 24; // ticks before trying an unsafe drop spot again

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
        return Traits{14, 3, 1, 0, false, 120};
    case Level::normal:
        return Traits{6, 1, 2, 0, false, 40};
    case Level::hard:
        break;
    }
    return Traits{0, 1, 3, 12, true, 0};
}

ComputerPlayer::ComputerPlayer(int player, Level level, std::uint64_t seed)
    : me_(player == 2 ? 2 : 1), foe_(player == 2 ? 1 : 2), level_(level),
      traits_(Traits::of(level)), rng_(seed), seed_(seed) {}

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
        bricks += board_.tile[i] == Tile::brick;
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
                const Tile t = board_.tile[next];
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
            const Tile t = board_.tile[at];
            if (t == Tile::wall || t == Tile::bomb)
                break;
            if (t == Tile::fire && board_.brickFlame[at])
                break;
            if (t == Tile::brick) {
                bricks += forecast_.openAt(at) == kNever;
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
        const Tile t = board_.tile[at];
        if (t == Tile::wall || t == Tile::brick || t == Tile::bomb)
            return false;
        if (t == Tile::fire && board_.brickFlame[at])
            return false;
    }
    return true;
}

void ComputerPlayer::valueCells(const MatchState& st) {
    const PlayerState& self = playerOf(st, me_);
    const PlayerState& foe = playerOf(st, foe_);
    const int foeCell = cellOfPlayer(foe);
    measureFoeDistance(foeCell);
    const bool armed = self.bombsOut < self.maxBombs;
    const int era = tick_ / 96;
    for (int c = 0; c < kCells; ++c) {
        appeal_[c] = 0;
        spot_[c] = 0;
        const Tile t = board_.tile[c];
        if (t == Tile::wall)
            continue;
        int appeal = 0;
        if ((t == Tile::bonusBomb || t == Tile::bonusFire) && !forecast_.burnsFrom(c, 0))
            appeal += kBonusAppeal;
        if (foe.alive && foeDistance_[c] < kNever)
            appeal -= traits_.aggression * kApproachStep * std::min(foeDistance_[c], 40);
        if (traits_.whim > 0)
            appeal += static_cast<int>(
                mix(mix(seed_, static_cast<std::uint64_t>(c)), static_cast<std::uint64_t>(era)) %
                static_cast<std::uint64_t>(traits_.whim));
        appeal_[c] = appeal;
        if (!walkable(t) || avoidUntil_[c] > tick_)
            continue;
        int spot = bricksReached(c, self.power) * kBrickValue;
        if (foe.alive && inLine(c, foeCell, self.power))
            spot += kInLineValue;
        spot_[c] = armed ? spot : spot / 2;
    }
}

int ComputerPlayer::bestSettle(const Router& route, bool escaping, const Router* threat) const {
    int best = -1;
    int bestScore = INT_MIN;
    for (int c = 0; c < kCells; ++c) {
        const int t = route.settleAt(c);
        if (t == kNever)
            continue;
        int score = appeal_[c] - kTickCost * t;
        if (!escaping)
            score += spot_[c];
        if (threat != nullptr && threat->settleAt(c) == kNever)
            score -= kThreatPenalty;
        if (c == lastGoal_)
            score += kStayBonus;
        if (score > bestScore) {
            bestScore = score;
            best = c;
        }
    }
    return best;
}

ComputerPlayer::Drop ComputerPlayer::tryDrop(const MatchState& st, int dropValue) {
    const PlayerState& self = playerOf(st, me_);
    const PlayerState& foe = playerOf(st, foe_);
    const int here = cellOfPlayer(self);
    const int foeCell = cellOfPlayer(foe);
    Drop drop;
    trial_ = board_;
    // Pressed now, the bomb is laid at the end of the next tick with a full fuse.
    trial_.place(here, fuseStart + 1, self.power, me_);
    trialForecast_.compute(trial_);
    trialRoute_.run(trial_, trialForecast_, self.x, self.y);
    if (trialRoute_.doomed())
        return drop;

    int value = dropValue;
    if (foe.alive && foeDistance_[here] <= self.power + 6) {
        foeRoute_.run(trial_, trialForecast_, foe.x, foe.y);
        if (foeRoute_.doomed()) {
            value += kKillValue;
        } else if (traits_.pressureLag > 0) {
            foeRoute_.run(trial_, trialForecast_, foe.x, foe.y, traits_.pressureLag);
            if (foeRoute_.doomed())
                value += kPressureValue;
        }
    }
    if (value <= 0)
        return drop;

    const Router* threat = nullptr;
    if (traits_.fearsTraps && foe.alive && foe.bombsOut < foe.maxBombs && foeDistance_[here] <= 8 &&
        trial_.canPlace(foeCell)) {
        threat_ = trial_;
        threat_.place(foeCell, fuseStart + 1, foe.power, foe_);
        threatForecast_.compute(threat_);
        threatRoute_.run(threat_, threatForecast_, self.x, self.y);
        if (threatRoute_.doomed() && value < kKillValue)
            return drop;
        threat = &threatRoute_;
    }
    const int escape = bestSettle(trialRoute_, true, threat);
    if (escape < 0)
        return drop;
    drop.ok = true;
    drop.action = trialRoute_.settleAction(escape);
    drop.value = value;
    return drop;
}

PlayerCommand ComputerPlayer::decide(const MatchState& st) {
    ++tick_;
    const PlayerState& self = playerOf(st, me_);
    const PlayerState& foe = playerOf(st, foe_);
    if (st.screen != screenBattle || !self.alive) {
        last_ = PlayerCommand{};
        return last_;
    }
    if (traits_.thinkEvery > 1 && tick_ % traits_.thinkEvery != 0) {
        PlayerCommand keep = last_;
        keep.bomb = false;
        return keep;
    }

    board_ = Board::read(st, foe_, traits_.unseenAge);
    forecast_.compute(board_);
    route_.run(board_, forecast_, self.x, self.y);
    valueCells(st);

    const int here = cellOfPlayer(self);
    const int foeCell = cellOfPlayer(foe);
    const bool armed = self.bombsOut < self.maxBombs && foe.alive;

    // Threat: should the other player drop a bomb where it stands, where could I still go?
    const Router* threat = nullptr;
    if (traits_.fearsTraps && foe.alive && foe.bombsOut < foe.maxBombs && foeDistance_[here] <= 8 &&
        board_.canPlace(foeCell)) {
        threat_ = board_;
        threat_.place(foeCell, fuseStart + 1, foe.power, foe_);
        threatForecast_.compute(threat_);
        threatRoute_.run(threat_, threatForecast_, self.x, self.y);
        threat = &threatRoute_;
    }

    const int goal = bestSettle(route_, false, threat);
    if (armed && centred(self.x, self.y) && board_.canPlace(here) && avoidUntil_[here] <= tick_ &&
        (goal == here || foeDistance_[here] <= self.power + 2)) {
        const int value = goal == here ? spot_[here] : 0;
        Drop drop = tryDrop(st, value);
        if (drop.ok) {
            lastGoal_ = -1;
            last_ = command(drop.action, true);
            return last_;
        }
        if (goal == here)
            avoidUntil_[here] = tick_ + kUnsafeDropPause;
    }
    if (goal < 0) {
        last_ = command(kWait, false);
        return last_;
    }
    lastGoal_ = goal;
    last_ = command(route_.settleAction(goal), false);
    return last_;
}

} // namespace quorvane::ai
