// Lettering from the DejaVu fonts through SDL2_ttf, as grey-level coverage maps that are then
// laid onto pictures in a chosen colour.
#pragma once

#include "tools/make_pictures/canvas.h"

#include <cstdint>
#include <string>
#include <vector>

struct _TTF_Font;

namespace makepictures {

// Where the DejaVu fonts of Debian's fonts-dejavu-core live.
std::string dejavuPath(const std::string& file);

class Font {
  public:
    Font(const std::string& file, int pixelSize);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    _TTF_Font* get() const { return font_; }
    int height() const;
    int ascent() const;

  private:
    _TTF_Font* font_;
};

// Coverage of a line of text: 0 (none) to 255 (full), one byte per pixel.
struct Coverage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> a;
    std::uint8_t at(int x, int y) const {
        return (x < 0 || y < 0 || x >= width || y >= height)
                   ? 0
                   : a[static_cast<std::size_t>(y) * width + x];
    }
};

struct InkBox {
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive; empty when right < left
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// One line of UTF-8 text; tracking adds that many pixels between letters. The line is as high as
// the font, with the baseline at the font's ascent.
Coverage renderLine(const Font& font, const std::string& utf8, int tracking = 0);
InkBox inkBox(const Coverage& c);
// How far the pen moves after the character.
int advanceOf(const Font& font, std::uint32_t codepoint);
Coverage cropped(const Coverage& c, const InkBox& box);
// Resamples to w x h by averaging (used to fit the title's letters to their rows exactly).
Coverage resampled(const Coverage& c, int w, int h);
// Grows the covered area by radius pixels in every direction (an outline round the letters).
Coverage dilated(const Coverage& c, int radius);

// A heavier stroke: every pixel also covers its right-hand neighbour (one pixel wider).
Coverage emboldened(const Coverage& c);

// Lays the coverage onto the picture in the colour given, top-left corner at (x, y). The
// coverage is rounded to a few levels so that 8-bit pictures keep within their palette.
void paint(Image& target, const Coverage& c, int x, int y, Rgb colour, int levels = 8);

// Convenience: draws text so that its ink starts at row inkTop and is centred on centreX (or,
// with centreX < 0, starts at column inkLeft). Returns the ink box in picture coordinates.
InkBox drawText(Image& target, const Font& font, const std::string& utf8, int centreX, int inkLeft,
                int inkTop, Rgb colour, int tracking = 0, bool bold = false);

} // namespace makepictures
