#include "rules/rules.h"

namespace quorvane {

namespace {

bool insideTables(int row, int col) {
    return row >= 0 && row < tableSize && col >= 0 && col < tableSize;
}

// One arm of a burst: its direction and the flame pieces of its inner and last cells.
struct Arm {
    int dRow;
    int dCol;
    FirePiece innerPiece;
    FirePiece lastPiece;
};

// Laid in this order: down, up, right, left.
constexpr Arm arms[4] = {
    {1, 0, FirePiece::vertical, FirePiece::endDown},
    {-1, 0, FirePiece::vertical, FirePiece::endUp},
    {0, 1, FirePiece::horizontal, FirePiece::endRight},
    {0, -1, FirePiece::horizontal, FirePiece::endLeft},
};

} // namespace

void Match::startRound() {
    st.roundStarting = true;
    for (int n = 1; n <= 2; ++n) {
        PlayerState& p = player(n);
        p.x = n == 1 ? 24 : 280;
        p.y = n == 1 ? 24 : 280;
        p.frame = 0;
        p.facing = Facing::down;
        p.stepToggle = false;
    }
    st.animTick = 0;
    st.arenaLast = 18;
    const int last = st.arenaLast;

    for (int r = 0; r <= last; ++r)
        for (int c = 0; c <= last; ++c)
            st.arena[r][c] = cellEmpty;
    for (int k = 0; k <= last; ++k) {
        st.arena[k][0] = cellWall;
        st.arena[k][last] = cellWall;
        st.arena[0][k] = cellWall;
        st.arena[last][k] = cellWall;
    }

    // The brick walk: from a random cell, down the column to the first empty cell; past
    // row 17 on to row 2 of the next column, past column 17 back to column 2. It runs
    // before the pillars are set, so a brick may land on a pillar cell and be lost.
    for (int n = 0; n < brickCount; ++n) {
        int row = random_.draw(19);
        int col = random_.draw(19);
        while (st.arena[row][col] != cellEmpty) {
            ++row;
            if (row > 17) {
                row = 2;
                ++col;
            }
            if (col > 17)
                col = 2;
        }
        st.arena[row][col] = cellBrick;
    }

    st.arena[1][1] = cellEmpty;
    st.arena[1][2] = cellEmpty;
    st.arena[2][1] = cellEmpty;
    st.arena[17][17] = cellEmpty;
    st.arena[16][17] = cellEmpty;
    st.arena[17][16] = cellEmpty;

    // Pillars, and every slot of the arena proper made idle. Rows and columns 19 and 20
    // are left as they are.
    for (int r = 0; r <= last; ++r) {
        for (int c = 0; c <= last; ++c) {
            if (r % 2 == 0 && c % 2 == 0)
                st.arena[r][c] = cellWall;
            st.bombs[r][c].fuse = -1;
            st.fires[r][c].timer = -1;
        }
    }

    st.player1.alive = true;
    st.player2.alive = true;
    st.player1.deathTimer = -1;
    st.player2.deathTimer = -1;
    for (int n = 1; n <= 2; ++n) {
        PlayerState& p = player(n);
        p.power = 2;
        p.maxBombs = 1;
        p.bombsOut = 0;
    }
    st.clockMin = 5;
    st.clockSec = 0;

    timers_.switchTimer(TimerId::roundClock, true);
    timers_.switchTimer(TimerId::gameTick, true);
    drawing_.drawHeader();
}

bool Match::step(int n, Direction d) {
    PlayerState& p = player(n);
    const bool vertical = d == Direction::up || d == Direction::down;
    const bool backward = d == Direction::up || d == Direction::left;
    std::int32_t& along = vertical ? p.y : p.x;  // the coordinate of travel
    std::int32_t& across = vertical ? p.x : p.y; // the one the corner assist slides

    const int own = along / cellSize;
    const int ownAcross = across / cellSize;
    // The probe looks 9 pixels back or 8 ahead; it equals the own cell in the free zone
    // and the neighbour cell once the player is on or before the centre line.
    const int probe = backward ? (along - 9) / cellSize : (along + 8) / cellSize;
    const int neighbour = backward ? own - 1 : own + 1;
    const int step = backward ? -2 : 2;

    switch (d) {
    case Direction::up:
        p.facing = Facing::up;
        break;
    case Direction::down:
        p.facing = Facing::down;
        break;
    case Direction::left:
        p.facing = Facing::left;
        break;
    case Direction::right:
        p.facing = Facing::right;
        break;
    }

    auto neighbourOpen = [&] {
        if (probe != neighbour)
            return false;
        const std::int32_t code =
            vertical ? st.arena[probe][ownAcross] : st.arena[ownAcross][probe];
        return passable(code);
    };

    bool moved = false;
    const bool centred =
        (across - 8) / cellSize == ownAcross && (across + 7) / cellSize == ownAcross;
    if (centred) {
        if (probe == own || neighbourOpen()) {
            along += step;
            moved = true;
        }
    } else {
        // Corner assist: up to 4 pixels either side of the centre line, and only when the
        // way on from the own cell is open.
        const int edge = cellSize * ownAcross;
        const int shifted = across - 8;
        if (neighbourOpen()) {
            if (shifted / cellSize == ownAcross && shifted - edge < 5) {
                across -= 2;
                moved = true;
            } else if (shifted / cellSize < ownAcross && edge - shifted < 5) {
                across += 2;
                moved = true;
            }
        }
    }

    if (moved) {
        if (p.stepToggle)
            ++p.frame;
        p.stepToggle = !p.stepToggle;
    }
    return moved;
}

void Match::placeBomb(int n) {
    if (!st.player2.alive || !st.player1.alive)
        return;
    PlayerState& p = player(n);
    const Cell cell = cellOf(p.x, p.y);
    BombSlot& slot = st.bombs[cell.row][cell.col];
    if (slot.fuse != -1)
        return;
    if (p.bombsOut >= p.maxBombs)
        return;
    st.arena[cell.row][cell.col] = cellBomb;
    slot = BombSlot{fuseStart, p.power, n};
    ++p.bombsOut;
}

void Match::burst(int row, int col) {
    if (st.arena[row][col] == cellBomb) {
        // Only the first burst gives the bomb back; a second one finds its cell burning.
        const std::int32_t owner = st.bombs[row][col].owner;
        if (owner == 1)
            --st.player1.bombsOut;
        else if (owner == 2)
            --st.player2.bombsOut;
    }
    if (!st.roundStarting)
        sound_.playCue(Cue::burst);
    const std::int32_t reach = st.bombs[row][col].power;

    st.arena[row][col] = cellFire;
    st.fires[row][col] = FireSlot{flameStart, FirePiece::centre, bonusNone};

    for (const Arm& arm : arms) {
        for (int i = 1; i <= reach; ++i) {
            const int r = row + arm.dRow * i;
            const int c = col + arm.dCol * i;
            if (!insideTables(r, c))
                break; // only reachable without the ring of walls
            std::int32_t& code = st.arena[r][c];
            FireSlot& fire = st.fires[r][c];
            if (code == cellWall)
                break;
            if (code == cellFire) {
                if (fire.piece == FirePiece::brick)
                    break;
                continue; // an earlier flame keeps its timer and piece; the arm goes on
            }
            if (code == cellEmpty || code == cellBonusBomb || code == cellBonusFire) {
                code = cellFire;
                fire = FireSlot{flameStart, i == reach ? arm.lastPiece : arm.innerPiece, bonusNone};
                continue;
            }
            if (code == cellBrick) {
                code = cellFire;
                fire.timer = flameStart;
                fire.piece = FirePiece::brick;
                drawHiddenBonus(r, c);
                break;
            }
            if (code == cellBomb) {
                // Set off at once, with all its arms, before this arm ends. Its fuse stays
                // at 0, so the fuse pass bursts it a second time.
                st.bombs[r][c].fuse = 0;
                burst(r, c);
                break;
            }
            // Any other code: passed over.
        }
    }
}

void Match::drawHiddenBonus(int row, int col) {
    std::int32_t& bonus = st.fires[row][col].bonus;
    if (random_.draw(5) > 0)
        bonus = bonusNone;
    else if (random_.draw(2) == 0)
        bonus = bonusBomb;
    else
        bonus = bonusFire;
}

void Match::runFusePass() {
    // Column by column on the live table: a bomb set off ahead of the pass bursts again
    // later in the same pass, one set off behind it in the next tick.
    for (int col = 1; col < tableSize; ++col) {
        for (int row = 1; row < tableSize; ++row) {
            if (st.bombs[row][col].fuse == 0)
                burst(row, col);
            if (st.bombs[row][col].fuse >= 0)
                --st.bombs[row][col].fuse;
        }
    }
}

void Match::runFlamePass() {
    for (int col = 0; col < tableSize; ++col) {
        for (int row = 0; row < tableSize; ++row) {
            FireSlot& fire = st.fires[row][col];
            if (fire.timer == 0) {
                st.arena[row][col] = fire.bonus == bonusBomb   ? cellBonusBomb
                                     : fire.bonus == bonusFire ? cellBonusFire
                                                               : cellEmpty;
            }
            if (fire.timer >= 0)
                --fire.timer;
        }
    }
}

void Match::movePlayer(int n, const PlayerCommand& command) {
    const PlayerState& p = player(n);
    if (!p.alive)
        return;
    // The first axis reports whether it moved; the second axis is tried only when it did
    // not, and then in one direction only.
    bool moved = false;
    if (command.verticalFirst) {
        if (command.up)
            moved = step(n, Direction::up);
        if (command.down)
            moved = step(n, Direction::down);
        if (!moved) {
            if (command.left)
                step(n, Direction::left);
            else if (command.right)
                step(n, Direction::right);
        }
    } else {
        if (command.left)
            moved = step(n, Direction::left);
        if (command.right)
            moved = step(n, Direction::right);
        if (!moved) {
            if (command.up)
                step(n, Direction::up);
            else if (command.down)
                step(n, Direction::down);
        }
    }
}

void Match::cellEffects(int n) {
    PlayerState& p = player(n);
    const Cell cell = cellOf(p.x, p.y);
    std::int32_t& code = st.arena[cell.row][cell.col];
    // Pickups do not ask whether the player lives; the death test does.
    if (code == cellBonusBomb) {
        sound_.playCue(Cue::pickup);
        code = cellEmpty;
        ++p.maxBombs;
    }
    if (code == cellBonusFire) {
        sound_.playCue(Cue::pickup);
        code = cellEmpty;
        ++p.power;
    }
    if (code == cellFire && p.alive) {
        sound_.playCue(Cue::death);
        p.alive = false;
        p.deathTimer = deathStart;
    }
}

void Match::advanceAnimation() {
    if (st.player1.alive && st.player1.frame == 4)
        st.player1.frame = 0;
    if (st.player2.alive && st.player2.frame == 4)
        st.player2.frame = 0;
    if (st.player1.deathTimer >= 0)
        --st.player1.deathTimer;
    if (st.player2.deathTimer >= 0)
        --st.player2.deathTimer;
}

void Match::tick(const PlayerCommand& player1, const PlayerCommand& player2) {
    movePlayer(1, player1);
    movePlayer(2, player2);
    runFusePass();
    runFlamePass();
    st.roundStarting = false;
    cellEffects(1);
    cellEffects(2);
    // After a death, a clock showing more than 0:06 is cut to 0:04.
    if ((!st.player1.alive || !st.player2.alive) && (st.clockMin != 0 || st.clockSec >= 7)) {
        st.clockSec = 4;
        st.clockMin = 0;
    }
    if (player1.bomb)
        placeBomb(1);
    if (player2.bomb)
        placeBomb(2);
    st.animTick = st.animTick == 9 ? 0 : st.animTick + 1;
    advanceAnimation();
    drawing_.composeFrame();
}

void Match::clockSecond() {
    if (st.clockSec > 0) {
        --st.clockSec;
    } else if (st.clockMin >= 0) {
        st.clockSec = 59;
        --st.clockMin;
    }
    // The round ends when the clock passes 0:00, not when it reaches it.
    if (st.clockMin == -1 && st.clockSec == 59)
        endRound();
}

void Match::endRound() {
    timers_.switchTimer(TimerId::gameTick, false);
    timers_.switchTimer(TimerId::roundClock, false);
    const bool alive1 = st.player1.alive;
    const bool alive2 = st.player2.alive;
    st.screen = Screen::roundOver;
    if (alive1 && !alive2) {
        ++st.wins1;
        drawing_.drawRoundBanner(Banner::player1Won);
    } else if (alive2 && !alive1) {
        ++st.wins2;
        drawing_.drawRoundBanner(Banner::player2Won);
    } else {
        drawing_.drawRoundBanner(Banner::nobodyWon);
    }
}

} // namespace quorvane
