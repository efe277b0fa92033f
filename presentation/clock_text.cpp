#include "presentation/clock_text.h"

namespace quorvane {

const ClockGlyph* ClockFont::glyph(char c) const {
    for (int i = 0; i < clockGlyphCount; ++i)
        if (clockCharacters[i] == c)
            return &glyphs[static_cast<std::size_t>(i)];
    return nullptr;
}

int ClockFont::width(const char* text, int length) const {
    int w = 0;
    for (int i = 0; i < length; ++i)
        if (const ClockGlyph* g = glyph(text[i]))
            w += g->advance;
    return w;
}

namespace {

// Appends a number in decimal, with a minus sign when negative; returns the new length.
int appendDecimal(char (&text)[clockTextCapacity], int at, long long value) {
    if (value < 0) {
        text[at++] = '-';
        value = -value;
    }
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0)
        text[at++] = digits[--n];
    return at;
}

} // namespace

int clockText(int minutes, int seconds, char (&text)[clockTextCapacity]) {
    // At most 1 + 11 + 1 + 1 + 11 + 1 characters: it always fits.
    int n = 0;
    text[n++] = ' ';
    n = appendDecimal(text, n, minutes);
    text[n++] = ':';
    if (seconds < 10)
        text[n++] = '0';
    n = appendDecimal(text, n, seconds);
    text[n++] = ' ';
    return n;
}

} // namespace quorvane
