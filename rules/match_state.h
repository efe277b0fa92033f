// The match state: the one set of variables that describes the game at any moment.
// Everything starts as zero, false or empty; window creation and round setup fill it in.
#pragma once

#include <cstdint>

namespace quorvane {

// Content of one arena cell.
enum CellCode : std::int32_t {
    cellEmpty = 0,
    cellWall = 1,
    cellBrick = 2,
    cellBomb = 3,
    cellFire = 4,
    cellBonusBomb = 91,
    cellBonusFire = 92,
};

// Which flame picture a burning cell shows: the row of the fire sheet.
enum class FirePiece : std::int32_t {
    centre = 0,
    horizontal = 1,
    endRight = 2,
    endLeft = 3,
    vertical = 4,
    endUp = 5,
    endDown = 6,
    brick = 7,
};

// What a burning brick leaves behind when its flame ends.
enum BonusKind : std::int32_t {
    bonusNone = 0,
    bonusBomb = 1,
    bonusFire = 2,
};

// The direction a player last tried to walk; also the row of its sprite sheet.
enum class Facing : std::int32_t {
    down = 0,
    up = 1,
    left = 2,
    right = 3,
};

// The screen the window shows; its number is the one the simulator's dump prints.
enum class Screen : std::int32_t {
    help = 0,
    menu = 1,
    battle = 2,
    roundOver = 3,
    paused = 4,
};

constexpr int tableSize = 21; // the three per-cell tables are 21 x 21, [row][column]
constexpr int cellSize = 16;  // pixels per cell side

constexpr std::int32_t fuseStart = 85;  // fuse of a newly placed bomb
constexpr std::int32_t flameStart = 14; // timer of a newly set flame
constexpr std::int32_t deathStart = 12; // deathTimer in the tick of death
constexpr int brickCount = 130;         // bricks the walk places per round

struct BombSlot {
    std::int32_t fuse;  // -1 idle; 85 at placement; bursts when the fuse pass finds 0
    std::int32_t power; // reach in cells, copied from the owner at placement
    std::int32_t owner; // 1 or 2
};

struct FireSlot {
    std::int32_t timer; // -1 idle; 14 when set; the flame ends when the flame pass finds 0
    FirePiece piece;
    std::int32_t bonus; // BonusKind the cell becomes when the flame ends
};

struct PlayerState {
    std::int32_t x; // reference point in arena pixels
    std::int32_t y;
    std::int32_t power;
    std::int32_t maxBombs;
    std::int32_t bombsOut;
    bool alive;
    std::int32_t frame; // walk animation column
    Facing facing;
    bool stepToggle; // frame advances on every second move
    std::int32_t deathTimer;
};

struct MatchState {
    std::int32_t arena[tableSize][tableSize];
    BombSlot bombs[tableSize][tableSize];
    FireSlot fires[tableSize][tableSize];
    PlayerState player1;
    PlayerState player2;
    Screen screen;
    std::int32_t menuItem;
    std::int32_t wins1;
    std::int32_t wins2;
    std::int32_t clockMin;
    std::int32_t clockSec;
    bool roundStarting;
    std::int32_t animTick;
    std::int32_t arenaLast;
};

struct Cell {
    int row;
    int col;
    bool operator==(const Cell&) const = default;
};

// The cell that holds a pixel position: row y div 16, column x div 16.
constexpr Cell cellOf(int x, int y) {
    return Cell{y / cellSize, x / cellSize};
}

// Cells a walking player may enter; every other code blocks.
constexpr bool passable(std::int32_t code) {
    return code == cellEmpty || code == cellFire || code == cellBonusBomb || code == cellBonusFire;
}

} // namespace quorvane
