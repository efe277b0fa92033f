/*
 * Plays headless battle rounds between two sides for the arena. A Side names a computer level, an
 * idle player or a random walker, and makeController turns it into a Controller. playRound plays
 * one round from a seed with all output discarded. It times each decision and records, for each
 * side that died, whether its own bombs, the other's, or both lit the cell it died on. The match's
 * random source and both controllers' seeds are all derived from the one seed, and roundSeed
 * derives that seed from a base seed and a round index.
 */
#include "harness.h"

#include "random.h"
#include "rng.h"

#include <chrono>

namespace quorvane::arena {

// Overwrites all of the player's key flags with the command; playRound calls it for both players
// before each tick.
void applyCommand(Match& match, int player, const PlayerCommand& command) {
    PlayerState& p = match.player(player);
    p.keyUp = command.up;
    p.keyDown = command.down;
    p.keyLeft = command.left;
    p.keyRight = command.right;
    p.keyBomb = command.bomb;
    p.verticalFirst = command.verticalFirst;
}

std::string Side::name() const {
    switch (kind) {
    case computer:
        return ai::levelName(level);
    case idle:
        return "idle";
    case walker:
        return "walker";
    }
    // Reached only when kind holds none of the listed values.
    return "?";
}

bool parseSide(std::string_view word, Side& side) {
    if (word == "idle") {
        side.kind = Side::idle;
        return true;
    }
    if (word == "walker") {
        side.kind = Side::walker;
        return true;
    }
    // Any other word is read as a computer level; kind is set to computer even when parseLevel
    // fails and false is returned.
    side.kind = Side::computer;
    return ai::parseLevel(word, side.level);
}

namespace {

// Every drawing and timer call is ignored, so a round runs without a window.
class NullOutput final : public RulesOutput {
  public:
    void Plaing(int) override {}
    void switchTimer(TimerId, bool) override {}
    void drawHeader() override {}
    void composeFrame() override {}
    void drawRoundBanner(int) override {}
};

// Never presses a key, so the player stands still for the whole round.
class IdleController final : public Controller {
  public:
    PlayerCommand decide(const MatchState&) override { return {}; }
};

// Walks at random: at each cell centre it may turn, and now and then drops a bomb.
class WalkerController final : public Controller {
  public:
    WalkerController(int player, std::uint64_t seed) : player_(player), rng_(seed) {}
    PlayerCommand decide(const MatchState& st) override {
        const PlayerState& p = player_ == 1 ? st.player1 : st.player2;
        // Still means the position is the same as at the last decision, for example when the
        // player is blocked or standing; lastX_ starting at -1 keeps the first call from counting
        // as still.
        const bool still = p.x == lastX_ && p.y == lastY_;
        lastX_ = p.x;
        lastY_ = p.y;
        // A cell centre is where both coordinates sit at cellSize / 2 within their cell.
        const bool centre = p.x % cellSize == cellSize / 2 && p.y % cellSize == cellSize / 2;
        // The walker picks a new direction when it is stuck, or with a chance of 1 in 3 at a
        // centre; below(5) yields 0 to 4, and 4 means standing.
        if (still || (centre && rng_.below(3) == 0))
            dir_ = rng_.below(5); // 4: stand
        PlayerCommand c;
        c.up = dir_ == 0;
        c.down = dir_ == 1;
        c.left = dir_ == 2;
        c.right = dir_ == 3;
        // Vertical moves are tried first whenever the chosen direction is vertical.
        c.verticalFirst = c.up || c.down;
        // A bomb is pressed on about one decision in 60.
        c.bomb = rng_.below(60) == 0;
        return c;
    }

  private:
    int player_;
    ai::Rng rng_;
    int dir_ = 4;
    int lastX_ = -1;
    int lastY_ = -1;
};

class ComputerController final : public Controller {
  public:
    ComputerController(int player, ai::Level level, std::uint64_t seed)
        : ai_(player, level, seed) {}
    PlayerCommand decide(const MatchState& st) override { return ai_.decide(st); }

  private:
    ai::ComputerPlayer ai_;
};

} // namespace

std::unique_ptr<Controller> makeController(const Side& side, int player, std::uint64_t seed) {
    switch (side.kind) {
    case Side::computer:
        return std::make_unique<ComputerController>(player, side.level, seed);
    case Side::walker:
        return std::make_unique<WalkerController>(player, seed);
    case Side::idle:
        break;
    }
    // Idle sides, and any other kind, get a player that does nothing.
    return std::make_unique<IdleController>();
}

std::uint64_t roundSeed(std::uint64_t seed, std::uint64_t index) {
    // The base seed is mixed with a fixed constant first, then with the round index, so each index
    // gives its own seed.
    return ai::mix(ai::mix(seed, 0x51A7E), index);
}

RoundResult playRound(const Side& p1, const Side& p2, std::uint64_t seed) {
    // The 64-bit seed is folded to 32 bits by XOR-ing its two halves.
    SystemRandom random(static_cast<std::uint32_t>(seed ^ (seed >> 32)));
    NullOutput output;
    auto match = std::make_unique<Match>(random, output);
    MatchState& st = match->st;
    st.screen = screenBattle;
    match->StartBattle();

    std::unique_ptr<Controller> controllers[2] = {makeController(p1, 1, ai::mix(seed, 1)),
                                                  makeController(p2, 2, ai::mix(seed, 2))};
    RoundResult result;
    // Which player's bombs lit each burning cell (bit 1: player 1, bit 2: player 2). Bombs
    // that burst in the same tick (a chain) share their flames: each cell lit in that tick
    // is credited to every owner among them.
    std::int32_t flameOwners[tableSize][tableSize] = {};
    BombSlot before[tableSize][tableSize];
    std::int32_t arenaBefore[tableSize][tableSize];
    int millis = 0;
    const int wins1 = st.wins1;
    const int wins2 = st.wins2;

    while (st.screen != screenRoundOver) {
        for (int n = 1; n <= 2; ++n) {
            SideResult& side = result.side[n - 1];
            // Only the decide() call is timed, not the tick it drives.
            const auto start = std::chrono::steady_clock::now();
            const PlayerCommand command = controllers[n - 1]->decide(st);
            const double nanos =
                std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                    .count();
            ++side.decisions;
            side.decisionNanos += nanos;
            if (nanos > side.worstNanos)
                side.worstNanos = nanos;
            applyCommand(*match, n, command);
        }
        // Bombs and arena are copied before the tick so that bombs which burst during it can be
        // found afterwards.
        std::copy(&st.bombs[0][0], &st.bombs[0][0] + tableSize * tableSize, &before[0][0]);
        std::copy(&st.arena[0][0], &st.arena[0][0] + tableSize * tableSize, &arenaBefore[0][0]);
        // Life is recorded before the tick so that only deaths in this tick are credited.
        const bool alive[2] = {st.player1.alive, st.player2.alive};

        match->Timer1Timer();
        ++result.ticks;

        int burstOwners = 0;
        for (int r = 0; r < tableSize; ++r)
            for (int c = 0; c < tableSize; ++c)
                if (before[r][c].fuse >= 0 && st.arena[r][c] != cellBomb &&
                    (arenaBefore[r][c] == cellBomb || st.bombs[r][c].fuse == -1))
                    burstOwners |= before[r][c].owner;
        for (int r = 0; r < tableSize; ++r)
            for (int c = 0; c < tableSize; ++c) {
                // Cells that are not burning lose their owners; fires whose timer reads flameStart
                // - 1 are taken as lit this tick and credited to this tick's bursts, while older
                // flames keep their owners.
                if (st.arena[r][c] != cellFire)
                    flameOwners[r][c] = 0;
                else if (st.fires[r][c].timer == flameStart - 1)
                    flameOwners[r][c] = burstOwners;
            }
        for (int n = 1; n <= 2; ++n) {
            const PlayerState& p = match->player(n);
            if (alive[n - 1] && !p.alive) {
                SideResult& side = result.side[n - 1];
                side.died = true;
                const Cell cell = cellOf(p.x, p.y);
                const int owners = flameOwners[cell.row][cell.col];
                // Player n's own bit is n and the other's is 3 - n: for owners 3 and n = 2, both
                // ownBomb and otherBomb are true.
                side.ownBomb = (owners & n) != 0;
                side.otherBomb = (owners & (3 - n)) != 0;
            }
        }

        // Each tick counts as 35 ms; every full 1000 ms accrued runs TimerOgrTimer once, so 29
        // ticks reach 1015 ms, run it once and keep 15 ms.
        millis += 35;
        while (millis >= 1000 && st.screen != screenRoundOver) {
            millis -= 1000;
            match->TimerOgrTimer();
        }
    }
    // The winner is the player whose win count changed during the round, or 0 when neither
    // changed.
    result.winner = st.wins1 != wins1 ? 1 : st.wins2 != wins2 ? 2 : 0;
    return result;
}

} // namespace quorvane::arena
