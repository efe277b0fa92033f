// The game's sprites and tiles, drawn from the pixel maps in sprites.cpp.
#pragma once

#include "tools/make_pictures/canvas.h"

namespace makepictures {

// Fixed colours of the game's pictures.
inline constexpr Rgb arenaTeal{52, 108, 108};
inline constexpr Rgb headerNavy{0, 8, 56};
inline constexpr Rgb greyMid{168, 168, 168};
inline constexpr Rgb greyLight{252, 252, 252};
inline constexpr Rgb greyDark{84, 84, 84};
inline constexpr Rgb frameRed{127, 0, 0};
inline constexpr Rgb bonusBorder0{124, 180, 208};
inline constexpr Rgb bonusField0{68, 84, 152};
inline constexpr Rgb bonusBorder1{0, 255, 255};
inline constexpr Rgb bonusField1{119, 153, 255};
inline constexpr Rgb bannerBorder{255, 0, 0};
inline constexpr Rgb bannerField{0, 25, 150};

// Player sheets: cells 17 x 22, columns = walk frame, rows = facing (down, up, left, right).
Sprite playerSheet(int player);
// The standing front view (the sheet's cell (0, 0)).
Sprite playerFigure(int player);
// Death sheets: twelve cells of 20 x 22.
Sprite deathSheet(int player);
// Bomb sheet: two cells of 16 x 16, the second the same bomb a little larger.
Sprite bombSheet();
Sprite cup();
// Bonus sheets: two opaque 16 x 16 tiles; kind 0 the extra bomb, 1 the extra reach.
Image bonusSheet(int kind);
Image wallTile();
Image brickTile();
// Flame sheet: 14 columns (the flame's timer) by 8 rows (the piece).
Image fireSheet();
// The window icon, 32 x 32.
Sprite icon();
// The desktop's smallest icon, 16 x 16: the same bomb at half the size (the build makes the
// 48-pixel icon from it, and the 64 to 256 ones from the window icon).
Sprite smallIcon();

} // namespace makepictures
