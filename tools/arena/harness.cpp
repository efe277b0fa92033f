/*
 * Plays whole rounds between two controllers on the rules and records the winner, the length, what
 * each decision cost and whose bomb lit the flame that killed each dead player. playRound deals a
 * Match from the round seed, builds both controllers from seeds mixed from it, and hands over to
 * playOn. Each pass of playOn asks both controllers for a command, snapshots bombs, arena and
 * fires, ticks the match, credits new flames to the owners of bombs that burst in that tick, then
 * records deaths, calls the observer and advances the round clock. makeController turns a Side
 * parsed from a word into one of three controller kinds, and picture renders a state as text for
 * inspection.
 */
#include "tools/arena/harness.h"

#include "ai/rng.h"
#include "game/no_output.h"
#include "rules/random.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace quorvane::arena {

// Computer sides report their level's name; "?" is reached only if kind holds a value outside the
// enum.
std::string Side::name() const {
    switch (kind) {
    case computer:
        return ai::levelName(level);
    case idle:
        return "idle";
    case walker:
        return "walker";
    }
    return "?";
}

// Only the exact words idle and walker are matched; any other word sets kind to computer before it
// is parsed as a level, so a false return still leaves kind as computer.
bool parseSide(std::string_view word, Side& side) {
    if (word == "idle") {
        side.kind = Side::idle;
        return true;
    }
    if (word == "walker") {
        side.kind = Side::walker;
        return true;
    }
    side.kind = Side::computer;
    return ai::parseLevel(word, side.level);
}

namespace {

// Returns a value-initialised command every tick, whatever the state.
class IdleController final : public Controller {
  public:
    PlayerCommand decide(const MatchState&) override { return {}; }
};

// Walks at random: at each cell centre it may turn, and now and then drops a bomb.
class WalkerController final : public Controller {
  public:
    WalkerController(int player, std::uint64_t seed) : player_(player), rng_(seed) {}
    // Reads its own player's state by number. The direction is rerolled every tick the player has
    // not moved, and with chance 1 in 3 whenever it stands exactly on a cell centre (x and y both
    // equal to cellSize / 2 modulo cellSize). below(5) gives 0 to 4, and 4 stands. Because
    // standing leaves the position unchanged, a stand lasts until a tick's reroll picks something
    // else. The bomb roll, 1 in 60, is independent of the direction.
    PlayerCommand decide(const MatchState& st) override {
        const PlayerState& p = player_ == 1 ? st.player1 : st.player2;
        const bool still = p.x == lastX_ && p.y == lastY_;
        lastX_ = p.x;
        lastY_ = p.y;
        const bool centre = p.x % cellSize == cellSize / 2 && p.y % cellSize == cellSize / 2;
        if (still || (centre && rng_.below(3) == 0))
            dir_ = rng_.below(5); // 4: stand
        PlayerCommand c;
        c.up = dir_ == 0;
        c.down = dir_ == 1;
        c.left = dir_ == 2;
        c.right = dir_ == 3;
        c.verticalFirst = c.up || c.down;
        c.bomb = rng_.below(60) == 0;
        return c;
    }

  private:
    int player_;
    ai::Rng rng_;
    // Starts standing, so the first command moves nowhere until a reroll.
    int dir_ = 4;
    int lastX_ = -1;
    int lastY_ = -1;
};

class ComputerController final : public Controller {
  public:
    ComputerController(int player, ai::Level level, std::uint64_t seed)
        : ai_(player, level, seed) {}
    PlayerCommand decide(const MatchState& st) override { return ai_.decide(st); }
    // While fleeing it shows the escape goal, otherwise the goal, as row,col followed by the
    // safe-cell count; a negative goal prints none.
    std::string note() const override {
        const int goal = ai_.fleeing() ? ai_.escapeGoal() : ai_.goal();
        if (goal < 0)
            return "none";
        return std::string(ai_.fleeing() ? "flee " : "goal ") + std::to_string(ai::rowOf(goal)) +
               "," + std::to_string(ai::colOf(goal)) + " safe " + std::to_string(ai_.safeCells());
    }

  private:
    ai::ComputerPlayer ai_;
};

// Credits the cells of one bomb's cross to its owner, the cross drawn on the arena as it was
// before the tick: arms stop at walls and burning bricks, and take in the first brick or
// bomb they meet.
void markCross(const std::int32_t (&arena)[tableSize][tableSize],
               const FireSlot (&fires)[tableSize][tableSize], int row, int col, int power,
               int owner, std::int32_t (&litBy)[tableSize][tableSize]) {
    // The centre is always credited, and owners are ORed in, so a cell crossed by both players'
    // bombs ends with 3. With power 2 and a brick one step to the right, the right arm credits
    // only that brick cell; a wall or burning brick ends an arm before its cell.
    litBy[row][col] |= owner;
    // Row and column offsets for down, up, right and left.
    static constexpr int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& step : steps) {
        for (int i = 1; i <= power; ++i) {
            const int r = row + step[0] * i;
            const int c = col + step[1] * i;
            if (r < 0 || r >= tableSize || c < 0 || c >= tableSize)
                break;
            const std::int32_t code = arena[r][c];
            if (code == cellWall || (code == cellFire && fires[r][c].piece == FirePiece::brick))
                break;
            litBy[r][c] |= owner;
            if (code == cellBrick || code == cellBomb)
                break;
        }
    }
}

// CPU time of the calling thread: what a decision costs, whatever else the machine runs.
double threadCpuNanos() {
    // Only this thread's CPU time counts, so other --jobs workers running at the same time do not
    // inflate a decision's cost.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

} // namespace

// Idle and any kind outside the enum fall through to IdleController. The player number lets the
// computer and walker read their own player's state.
std::unique_ptr<Controller> makeController(const Side& side, int player, std::uint64_t seed) {
    switch (side.kind) {
    case Side::computer:
        return std::make_unique<ComputerController>(player, side.level, seed);
    case Side::walker:
        return std::make_unique<WalkerController>(player, seed);
    case Side::idle:
        break;
    }
    return std::make_unique<IdleController>();
}

// Mixes the run seed with a fixed constant and then with the index, so round i's seed depends on
// seed and i alone.
std::uint64_t roundSeed(std::uint64_t seed, std::uint64_t index) {
    return ai::mix(ai::mix(seed, 0x51A7E), index);
}

// Draws rows and columns 0 to 18. A bomb's digit is its fuse divided by 10, capped at 9: fuse 37
// gives '3', fuse 120 gives '9'. Players are 'O' or 'o' plus their number, so P, Q, p, q; player 2
// is drawn last and shows when both share a cell. The bomb list covers every slot with fuse 0 or
// more, whatever the arena cell shows.
std::string picture(const MatchState& st) {
    std::string text;
    for (int r = 0; r <= 18; ++r) {
        for (int c = 0; c <= 18; ++c) {
            char ch = '.';
            switch (st.arena[r][c]) {
            case cellWall:
                ch = '#';
                break;
            case cellBrick:
                ch = '+';
                break;
            case cellBomb:
                ch = static_cast<char>('0' + std::min(st.bombs[r][c].fuse / 10, 9));
                break;
            case cellFire:
                ch = '*';
                break;
            case cellBonusBomb:
                ch = 'b';
                break;
            case cellBonusFire:
                ch = 'f';
                break;
            default:
                break;
            }
            for (int n = 1; n <= 2; ++n) {
                const PlayerState& p = n == 1 ? st.player1 : st.player2;
                if (cellOf(p.x, p.y) == Cell{r, c})
                    ch = static_cast<char>((p.alive ? 'O' : 'o') + n);
            }
            text += ch;
        }
        text += '\n';
    }
    char line[96];
    for (int n = 1; n <= 2; ++n) {
        const PlayerState& p = n == 1 ? st.player1 : st.player2;
        std::snprintf(line, sizeof line, "p%d (%d,%d) power %d bombs %d/%d%s\n", n, p.x, p.y,
                      p.power, p.bombsOut, p.maxBombs, p.alive ? "" : " dead");
        text += line;
    }
    for (int r = 0; r <= 18; ++r)
        for (int c = 0; c <= 18; ++c)
            if (st.bombs[r][c].fuse >= 0) {
                const BombSlot& b = st.bombs[r][c];
                std::snprintf(line, sizeof line, "bomb (%d,%d) fuse %d power %d owner %d\n", r, c,
                              b.fuse, b.power, b.owner);
                text += line;
            }
    return text;
}

RoundResult playRound(const Side& p1, const Side& p2, std::uint64_t seed,
                      const TickObserver& observe) {
    // The rules' random source takes 32 bits, so the high half of the seed is folded into the low
    // half by XOR; the controllers get their own streams mixed from the seed with 1 and 2.
    SystemRandom random(static_cast<std::uint32_t>(seed ^ (seed >> 32)));
    NoOutput output; // the arena shows and plays nothing
    auto match = std::make_unique<Match>(random, output, output, output);
    match->st.screen = Screen::battle;
    match->startRound();
    const std::unique_ptr<Controller> one = makeController(p1, 1, ai::mix(seed, 1));
    const std::unique_ptr<Controller> two = makeController(p2, 2, ai::mix(seed, 2));
    return playOn(*match, *one, *two, observe);
}

// Runs until the screen reaches roundOver.
RoundResult playOn(Match& dealt, Controller& one, Controller& two, const TickObserver& observe) {
    Match* match = &dealt;
    MatchState& st = match->st;
    Controller* controllers[2] = {&one, &two};
    RoundResult result;
    // Which player's bombs lit each burning cell (bit 1: player 1, bit 2: player 2): see
    // markCross. A cell lit in a tick that no bursting bomb's cross covers (an arm of a
    // second burst running on past a bomb that has burst) goes to every owner bursting then.
    std::int32_t flameOwners[tableSize][tableSize] = {};
    BombSlot before[tableSize][tableSize];
    std::int32_t arenaBefore[tableSize][tableSize];
    FireSlot fireBefore[tableSize][tableSize];
    int millis = 0;
    // Win counts at the start, so the winner is whichever count the round changes.
    const int wins1 = st.wins1;
    const int wins2 = st.wins2;

    while (st.screen != Screen::roundOver) {
        PlayerCommand commands[2];
        for (int n = 1; n <= 2; ++n) {
            SideResult& side = result.side[n - 1];
            // worstTick keeps the number of ticks already played when the slowest decision was
            // made.
            const double start = threadCpuNanos();
            const PlayerCommand command = controllers[n - 1]->decide(st);
            const double nanos = threadCpuNanos() - start;
            ++side.decisions;
            side.decisionNanos += nanos;
            if (nanos > side.worstNanos) {
                side.worstNanos = nanos;
                side.worstTick = result.ticks;
            }
            commands[n - 1] = command;
        }
        // Snapshots taken after deciding and just before the tick, so bursts and crosses are
        // judged against the arena the tick started from.
        std::copy(&st.bombs[0][0], &st.bombs[0][0] + tableSize * tableSize, &before[0][0]);
        std::copy(&st.arena[0][0], &st.arena[0][0] + tableSize * tableSize, &arenaBefore[0][0]);
        std::copy(&st.fires[0][0], &st.fires[0][0] + tableSize * tableSize, &fireBefore[0][0]);
        // Liveness before the tick, so a death is recorded only in the tick it happens and only
        // once.
        const bool alive[2] = {st.player1.alive, st.player2.alive};

        match->tick(commands[0], commands[1]);
        ++result.ticks;

        // Bombs that burst in this tick: those that were live and no longer lie as bombs
        // (first bursts), or whose pending second burst has now been spent.
        std::int32_t litBy[tableSize][tableSize] = {};
        int burstOwners = 0;
        // Scans rows and columns 1 to tableSize - 3. A slot counts when it held a live bomb before
        // and its cell is no longer a bomb: either the cell was a bomb before (a first burst), or
        // its slot's fuse now reads -1 (a pending second burst now spent).
        for (int r = 1; r < tableSize - 2; ++r)
            for (int c = 1; c < tableSize - 2; ++c) {
                const BombSlot& b = before[r][c];
                if (b.fuse < 0 || st.arena[r][c] == cellBomb ||
                    (arenaBefore[r][c] != cellBomb && st.bombs[r][c].fuse != -1))
                    continue;
                // Every owner bursting in this tick, kept for flames that no cross covers.
                burstOwners |= b.owner;
                markCross(arenaBefore, fireBefore, r, c, b.power, b.owner, litBy);
            }
        // Only fires whose timer reads flameStart - 1 after this tick are taken as newly lit and
        // get owners; older flames keep those set when they started, and cells no longer burning
        // are cleared so a later fire there starts from nothing.
        for (int r = 0; r < tableSize; ++r)
            for (int c = 0; c < tableSize; ++c) {
                if (st.arena[r][c] != cellFire)
                    flameOwners[r][c] = 0;
                else if (st.fires[r][c].timer == flameStart - 1)
                    flameOwners[r][c] = litBy[r][c] != 0 ? litBy[r][c] : burstOwners;
            }
        for (int n = 1; n <= 2; ++n) {
            const PlayerState& p = match->player(n);
            if (alive[n - 1] && !p.alive) {
                SideResult& side = result.side[n - 1];
                side.died = true;
                const Cell cell = cellOf(p.x, p.y);
                // Owners of the flame on the dead player's cell after the tick; 3 - n is the other
                // player's bit (1 for player 2, 2 for player 1), and both flags are set when the
                // flame carries 3.
                const int owners = flameOwners[cell.row][cell.col];
                side.ownBomb = (owners & n) != 0;
                side.otherBomb = (owners & (3 - n)) != 0;
            }
        }

        // The observer sees the state after the tick, with ticks already counting it.
        if (observe)
            observe(st, result.ticks, commands, {controllers[0], controllers[1]});
        // 35 ms per tick: after 29 ticks millis is 1015, one clockSecond runs and 15 carry over.
        // The inner loop stops if a clock second ends the round.
        millis += 35;
        while (millis >= 1000 && st.screen != Screen::roundOver) {
            millis -= 1000;
            match->clockSecond();
        }
    }
    // If neither win count changed the round is a draw, 0.
    result.winner = st.wins1 != wins1 ? 1 : st.wins2 != wins2 ? 2 : 0;
    return result;
}

} // namespace quorvane::arena
