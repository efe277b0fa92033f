// How the app's pages look, in one place: the menu's colours, the game's title over the
// menu's navy at the top of a page, a row framed as the menu frames its chosen entry, and a
// line of words centred.
#pragma once

#include "app/page.h"

#include <string>

namespace quorvane::app {

inline constexpr Rgb pageNavy{0, 8, 56};          // the menu's background
inline constexpr Rgb pageGrey{200, 200, 212};     // the menu's words
inline constexpr Rgb pageHintGrey{170, 176, 200}; // the lesser words: hints, keys
inline constexpr Rgb pageGold{255, 196, 64};      // titles and the chosen row
inline constexpr Rgb pageFrameRed{127, 0, 0};     // the menu's frame round its chosen entry
// The menu picture's rows down to the end of the game's title.
inline constexpr int pageTitleRows = 96;

// The page's ground: the menu's navy, with the game's title from the menu picture on top
// (left out when there is no such picture).
void drawPageBackground(Picture& picture, const OverlayArt& art);
// [left, right) x [top, bottom) in one colour, clipped.
void fillRectangle(Picture& picture, int left, int top, int right, int bottom, Rgb colour);
// A frame two pixels wide with its corners cut round [left, right) x [top, bottom), clipped.
void drawRowFrame(Picture& picture, int left, int top, int right, int bottom,
                  Rgb colour = pageFrameRed);
// The text, cut at a character with an ellipsis after it when it is wider than `width`.
std::string fitText(const TextFont& font, std::string text, int width, Face face);
// The text centred across the picture, its line's top at y.
void drawCentred(Picture& picture, const TextFont& font, int y, const std::string& text, Rgb colour,
                 Face face = Face::regular);

} // namespace quorvane::app
