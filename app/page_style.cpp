/*
 * Draws the pages' shared look onto a Picture: the navy ground with the menu picture's title band,
 * clipped filled rectangles, framed rows with cut corners, centred lines and text shortened to a
 * width, stepping back over UTF-8 sequences so a character is never split.
 */
#include "app/page_style.h"

#include <algorithm>

namespace quorvane::app {

void drawPageBackground(Picture& picture, const OverlayArt& art) {
    picture.fill(pageNavy);
    // With no picture source set the page keeps the plain navy.
    if (!art.picture)
        return;
    try {
        const Picture& menu = art.picture("MENU");
        // Only the top pageTitleRows rows are copied, and no wider or taller than either picture,
        // so a small menu picture cannot be read past its edge.
        copyRectangle(picture, 0, 0, std::min(picture.width(), menu.width()),
                      std::min(pageTitleRows, menu.height()), menu, 0, 0, CopyMode::replace);
    } catch (const PictureError&) {
        // Without the menu's picture the page goes on without the title.
    }
}

void fillRectangle(Picture& picture, int left, int top, int right, int bottom, Rgb colour) {
    for (int y = std::max(top, 0); y < std::min(bottom, picture.height()); ++y)
        for (int x = std::max(left, 0); x < std::min(right, picture.width()); ++x)
            picture.set(x, y, colour);
}

void drawRowFrame(Picture& picture, int left, int top, int right, int bottom, Rgb colour) {
    for (int y = std::max(top, 0); y < std::min(bottom, picture.height()); ++y)
        for (int x = std::max(left, 0); x < std::min(right, picture.width()); ++x) {
            // dx and dy are the pixel's distances from the nearest side and the nearest top or
            // bottom; a corner pixel has dx = dy = 0 and is skipped, while dx = dy = 1 makes a sum
            // of 2 and is drawn.
            const int dx = std::min(x - left, right - 1 - x);
            const int dy = std::min(y - top, bottom - 1 - y);
            if ((dx < 2 || dy < 2) && dx + dy >= 2) // the edge, but not the cut corner
                picture.set(x, y, colour);
        }
}

void drawCentred(Picture& picture, const TextFont& font, int y, const std::string& text, Rgb colour,
                 Face face) {
    font.draw(picture, (picture.width() - font.width(text, face)) / 2, y, text, colour, face);
}

std::string fitText(const TextFont& font, std::string text, int width, Face face) {
    if (font.width(text, face) <= width)
        return text;
    while (!text.empty()) {
        // Back to the start of the last character.
        std::size_t cut = text.size() - 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so cut moves back to that
        // character's first byte.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.erase(cut);
        if (font.width(text + "\u2026", face) <= width)
            break;
    }
    // When even one character with the ellipsis is too wide, the loop empties the text and only
    // the ellipsis is returned.
    return text + "\u2026";
}

} // namespace quorvane::app
