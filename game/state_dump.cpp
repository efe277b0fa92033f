/*
 * Writes a fixed text layout: a header line for the screen, clock and timers, then one line per
 * player, the 19 by 19 arena rows, the live bombs and flames, the logged cues and calls, and the
 * pending random draws, closed by "end". The log is only read here, so clearing its cues and calls
 * between dumps is up to the caller.
 */
#include "game/state_dump.h"

#include <ostream>

namespace quorvane {

namespace {

void printPlayer(std::ostream& out, const char* name, const PlayerState& p,
                 const PlayerCommand& held) {
    // The held keys print as five digits in the order up, down, left, right, bomb: up and left
    // held gives 10100.
    out << name << " x " << p.x << " y " << p.y << " alive " << p.alive << " frame " << p.frame
        << " facing " << static_cast<int>(p.facing) << " toggle " << p.stepToggle << " death "
        << p.deathTimer << " power " << p.power << " max " << p.maxBombs << " out " << p.bombsOut
        << " keys " << held.up << held.down << held.left << held.right << held.bomb << " vfirst "
        << held.verticalFirst << '\n';
}

} // namespace

void writeDump(std::ostream& out, const Screens& screens, const RequestLog& log,
               std::size_t drawsLeft) {
    writeDump(out, screens.st, screens.keyboard().command(1), screens.keyboard().command(2), log,
              drawsLeft);
}

void writeDump(std::ostream& out, const MatchState& st, const PlayerCommand& held1,
               const PlayerCommand& held2, const RequestLog& log, std::size_t drawsLeft) {
    out << "screen " << static_cast<int>(st.screen) << " menu " << st.menuItem << " wins "
        << st.wins1 << ' ' << st.wins2 << " clock " << st.clockMin << ':' << st.clockSec
        << " starting " << st.roundStarting << " anim " << st.animTick << " timers "
        << log.gameTickOn << ' ' << log.roundClockOn << " closed " << log.closed << '\n';
    printPlayer(out, "p1", st.player1, held1);
    printPlayer(out, "p2", st.player2, held2);
    // Rows and columns run from 0 to 18 inclusive, with one cell value per entry.
    for (int r = 0; r <= 18; ++r) {
        out << "row " << r << ':';
        for (int c = 0; c <= 18; ++c)
            out << ' ' << st.arena[r][c];
        out << '\n';
    }
    out << "bombs:";
    for (int r = 0; r < tableSize; ++r)
        for (int c = 0; c < tableSize; ++c)
            if (const BombSlot& b = st.bombs[r][c]; b.fuse != -1)
                out << ' ' << r << ',' << c << '=' << b.fuse << '/' << b.power << '/' << b.owner;
    out << "\nfires:";
    for (int r = 0; r < tableSize; ++r)
        for (int c = 0; c < tableSize; ++c)
            if (const FireSlot& f = st.fires[r][c]; f.timer != -1)
                out << ' ' << r << ',' << c << '=' << f.timer << '/' << static_cast<int>(f.piece)
                    << '/' << f.bonus;
    out << "\ncues:";
    for (int cue : log.cues)
        out << ' ' << cue;
    out << "\ncalls:";
    for (const std::string& call : log.calls)
        out << ' ' << call;
    out << "\ndraws " << drawsLeft << "\nend\n";
}

} // namespace quorvane
