// Hand-made positions for the computer player's tests: an arena drawn as text.
#pragma once

#include "rules/match_state.h"

#include <initializer_list>
#include <string>

namespace quorvane::test {

// A battle in progress: the ring of walls and the pillars, then whatever the drawing holds.
// Drawing: '#' wall, '+' brick, '.' empty, 'b' / 'f' bonus, '*' flame (timer `flameTimer`),
// '1' / '2' the players at the cell's centre, 'o' a bomb (see bomb()). Rows are laid from
// row 0 down, each string from column 0; rows and columns not drawn stay open.
struct Position {
    MatchState st{};

    explicit Position(std::initializer_list<std::string> rows = {}, int flameTimer = 5) {
        st.screen = Screen::battle;
        for (int r = 0; r < tableSize; ++r)
            for (int c = 0; c < tableSize; ++c) {
                st.arena[r][c] =
                    (r == 0 || c == 0 || r == 18 || c == 18 || (r % 2 == 0 && c % 2 == 0))
                        ? cellWall
                        : cellEmpty;
                st.bombs[r][c] = BombSlot{-1, 0, 0};
                st.fires[r][c] = FireSlot{-1, FirePiece::centre, bonusNone};
            }
        for (int n = 1; n <= 2; ++n) {
            PlayerState& p = player(n);
            p.alive = true;
            p.power = 2;
            p.maxBombs = 1;
            p.deathTimer = -1;
        }
        at(1, 17, 17);
        at(2, 1, 1);
        int r = 0;
        for (const std::string& row : rows) {
            for (int c = 0; c < static_cast<int>(row.size()) && c < 19; ++c) {
                switch (row[c]) {
                case '#':
                    st.arena[r][c] = cellWall;
                    break;
                case '+':
                    st.arena[r][c] = cellBrick;
                    break;
                case 'b':
                    st.arena[r][c] = cellBonusBomb;
                    break;
                case 'f':
                    st.arena[r][c] = cellBonusFire;
                    break;
                case '*':
                    flame(r, c, flameTimer);
                    break;
                case '1':
                case '2':
                    st.arena[r][c] = cellEmpty;
                    at(row[c] - '0', r, c);
                    break;
                case 'o':
                    bomb(r, c, fuseStart, 2, 2);
                    break;
                default:
                    st.arena[r][c] = cellEmpty;
                    break;
                }
            }
            ++r;
        }
    }

    PlayerState& player(int n) { return n == 1 ? st.player1 : st.player2; }

    // Puts a player on the centre of a cell.
    Position& at(int n, int row, int col) {
        player(n).x = col * cellSize + cellSize / 2;
        player(n).y = row * cellSize + cellSize / 2;
        return *this;
    }
    // A player's reach: how many cells each arm of its bombs' crosses runs.
    Position& power(int n, int cells) {
        player(n).power = cells;
        return *this;
    }
    Position& pixels(int n, int x, int y) {
        player(n).x = x;
        player(n).y = y;
        return *this;
    }
    Position& bomb(int row, int col, int fuse, int power, int owner) {
        st.arena[row][col] = cellBomb;
        st.bombs[row][col] = BombSlot{fuse, power, owner};
        return *this;
    }
    Position& flame(int row, int col, int timer, bool brick = false) {
        st.arena[row][col] = cellFire;
        st.fires[row][col] =
            FireSlot{timer, brick ? FirePiece::brick : FirePiece::centre, bonusNone};
        return *this;
    }
};

} // namespace quorvane::test
