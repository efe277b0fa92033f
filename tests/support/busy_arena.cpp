/*
 * Fills a match state with a grid of bombs, a row of flames across row 9, and large bomb
 * allowances for both players.
 */
#include "tests/support/busy_arena.h"

namespace quorvane::test {

void fillBusyArena(MatchState& st) {
    int placed = 0;
    // Nine odd rows by four columns give 36 cells, but the cap of 24 stops after six rows, at row
    // 11.
    for (int r = 1; r <= 17 && placed < 24; r += 2) {
        for (int c = 3; c <= 15 && placed < 24; c += 4) {
            st.arena[r][c] = cellBomb;
            st.bombs[r][c] = BombSlot{(placed * 7) % 86, 3, 1 + placed % 2};
            ++placed;
        }
    }
    for (int c = 1; c <= 17; ++c) {
        // Row 9 already holds bombs at columns 3, 7, 11 and 15, so flames fill only the cells
        // around them.
        if (st.arena[9][c] == cellEmpty) {
            st.arena[9][c] = cellFire;
            st.fires[9][c] = FireSlot{c % 14, FirePiece::horizontal, bonusNone};
        }
    }
    st.player1.maxBombs = st.player2.maxBombs = 100;
    st.player1.bombsOut = st.player2.bombsOut = 12;
}

} // namespace quorvane::test
