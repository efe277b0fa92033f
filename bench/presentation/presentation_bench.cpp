// The cost of one tick's picture: composeFrame on a busy arena, beside the plain 304 x 304
// copy of the finished frame onto the window that every tick needs anyway (the floor).
#include "assets/assets.h"
#include "platform/bitmap.h"
#include "presentation/painter.h"

#include <benchmark/benchmark.h>

namespace quorvane {
namespace {

// Pictures of the catalogue's sizes. The game's own when they are built in; otherwise plain
// stand-ins, which cost the same to copy.
void loadOrStandIn(Painter& painter) {
    if (!assets::find("MENU").empty()) {
        painter.loadPictures();
        return;
    }
    Pictures& p = painter.pics;
    p.menu = Picture(304, 364);
    p.help = Picture(304, 364);
    p.header = Picture(304, 31);
    p.menuFrame = p.menuFrameMask = Picture(108, 29);
    p.cup = p.cupMask = Picture(15, 21);
    p.player1Sheet = p.player1SheetMask = p.player2Sheet = p.player2SheetMask = Picture(68, 88);
    p.bomb = p.bombMask = Picture(32, 16);
    p.flames = Picture(224, 128);
    p.background = Picture(400, 400);
    p.wall = p.brick = Picture(16, 16);
    p.bonusBomb = p.bonusFire = Picture(32, 16);
    p.player1Death = p.player1DeathMask = p.player2Death = p.player2DeathMask = Picture(240, 22);
    p.backBuffer = Picture(400, 400);
    painter.clockFont.strip = Picture(80, 13);
    for (int i = 0; i < clockGlyphCount; ++i)
        painter.clockFont.glyphs[static_cast<std::size_t>(i)] = ClockGlyph{6 * i, 6};
}

// A crowded moment of a round: the walls, bricks on a third of the free cells, a dozen
// bombs, two crossing blasts and some bonuses; one player walking, the other dying.
void busyArena(MatchState& st) {
    st.arenaLast = 18;
    int k = 0;
    for (int r = 0; r <= 18; ++r)
        for (int c = 0; c <= 18; ++c) {
            if (r == 0 || c == 0 || r == 18 || c == 18 || (r % 2 == 0 && c % 2 == 0)) {
                st.arena[r][c] = cellWall;
                continue;
            }
            switch (k++ % 9) {
            case 0:
            case 3:
            case 6:
                st.arena[r][c] = cellBrick;
                break;
            case 1:
                st.arena[r][c] = cellBomb;
                break;
            case 2:
            case 5:
                st.arena[r][c] = cellFire;
                st.fires[r][c] = FireSlot{k % 14, static_cast<FirePiece>(k % 8), bonusNone};
                break;
            case 4:
                st.arena[r][c] = k % 2 ? cellBonusBomb : cellBonusFire;
                break;
            default:
                st.arena[r][c] = cellEmpty;
                break;
            }
        }
    st.player1 = PlayerState{};
    st.player1.alive = true;
    st.player1.x = 120;
    st.player1.y = 136;
    st.player1.facing = Facing::left;
    st.player1.frame = 1;
    st.player1.deathTimer = -1;
    st.player2 = PlayerState{};
    st.player2.alive = false;
    st.player2.x = 200;
    st.player2.y = 216;
    st.player2.deathTimer = 6;
    st.clockMin = 3;
    st.clockSec = 7;
    st.animTick = 6;
}

void BM_composeFrame(benchmark::State& state) {
    MatchState st{};
    busyArena(st);
    Painter painter(st, decodeBitmap);
    loadOrStandIn(painter);
    for (auto _ : state) {
        painter.composeFrame();
        benchmark::DoNotOptimize(painter.image.row(0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_composeFrame);

// The floor: the one copy of the finished 304 x 304 arena onto the window.
void BM_frameCopyFloor(benchmark::State& state) {
    Picture back(400, 400, Rgb{52, 108, 108});
    Picture image(304, 364);
    for (auto _ : state) {
        copyRectangle(image, 0, 30, 304, 304, back, 0, 0, CopyMode::replace);
        benchmark::DoNotOptimize(image.row(0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_frameCopyFloor);

} // namespace
} // namespace quorvane

BENCHMARK_MAIN();
