/*
 * Draws and steers the two-page help screen. The arrow keys switch between page 1 and page 2, and
 * escape goes back through the back callback. Page 1 copies the "help" picture and draws a key cap
 * over each control whose binding differs from its default. Page 2 keeps the picture's title rows
 * and lists every key, as text built by allKeysLines and wrapped by wrapText. The page's index
 * depends on the order of the lines allKeysLines builds.
 */
#include "app/help_page.h"

#include "game/keyboard.h"
#include "presentation/page_layouts.h"

#include <algorithm>

namespace quorvane::app {

namespace {

namespace caps = layout::helpKeys;

constexpr Rgb titleGold{255, 196, 64};
constexpr Rgb captionGrey{170, 176, 200};
// The rows of the help picture's title, which the second page keeps.
constexpr int titleRows = 96;
constexpr int margin = 8;
constexpr int indent = 12; // a line's continuation
// Between the keys' pieces of a player's line.
constexpr std::string_view pieceGap = "  ";

// The coloured pixels of a drawn label: its ink box on a scratch picture.
struct Ink {
    Picture scratch;
    int left = 0, top = 0, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// Draws the label in white at x 2 on a scratch picture 4 pixels wider than the text. It then scans
// for pixels that differ from the background to find the ink's box.
Ink labelInk(const TextFont& font, std::string_view label, Face face, Rgb background) {
    Ink ink{Picture(font.width(label, face) + 4, font.lineHeight(), background)};
    font.draw(ink.scratch, 2, 0, label, white, face);
    // Left and top start at the far edges so that any inked pixel lowers them. When nothing is
    // inked, right stays -1, so width() comes out zero or less.
    ink.left = ink.scratch.width();
    ink.top = ink.scratch.height();
    for (int y = 0; y < ink.scratch.height(); ++y)
        for (int x = 0; x < ink.scratch.width(); ++x)
            if (ink.scratch.at(x, y) != background) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

// A key cap as the help picture draws them: a white edge with cut corners, the label's ink in
// the middle; a label too wide for the cap in the bold face is tried in the regular one, then
// squeezed sideways to fit.
void drawCap(Picture& picture, const TextFont& font, caps::CapPlace place, std::string_view label,
             Rgb background) {
    const int k = caps::cap;
    for (int y = 0; y < k; ++y)
        for (int x = 0; x < k; ++x) {
            const bool edge = x == 0 || y == 0 || x == k - 1 || y == k - 1;
            // The four corner pixels keep the background, which cuts the corners of the white
            // edge.
            const bool corner = (x == 0 || x == k - 1) && (y == 0 || y == k - 1);
            picture.set(place.x + x, place.y + y, edge && !corner ? white : background);
        }
    // One edge pixel and one clear pixel on each side: a cap of 20 gives a room of 16.
    const int room = k - 4; // inside the edge, a pixel clear of it on either side
    Ink ink = labelInk(font, label, Face::bold, background);
    // The regular face is only tried when the bold one is too wide; it may still be too wide, and
    // the squeeze below then fits it.
    if (ink.width() > room)
        ink = labelInk(font, label, Face::regular, background);
    // An empty label or one with no ink leaves just the blank cap.
    if (ink.width() <= 0)
        return;
    const int width = std::min(ink.width(), room);
    // Only the width is squeezed. Rows past the room are dropped from the bottom, since the rows
    // are read from ink.top downwards.
    const int height = std::min(ink.height(), room);
    const int left = place.x + (k - width) / 2, top = place.y + (k - height) / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Each column of the cap averages the label's columns that fall on it.
            const int from = ink.left + x * ink.width() / width;
            // The max keeps at least one column, so n below is never zero.
            const int to = std::max(from + 1, ink.left + (x + 1) * ink.width() / width);
            int r = 0, g = 0, b = 0;
            for (int sx = from; sx < to; ++sx) {
                const Rgb c = ink.scratch.at(sx, ink.top + y);
                r += c.r;
                g += c.g;
                b += c.b;
            }
            const int n = to - from;
            picture.set(left + x, top + y,
                        Rgb{static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n),
                            static_cast<std::uint8_t>(b / n)});
        }
}

void drawCentred(Picture& picture, const TextFont& font, int y, std::string_view text, Rgb colour,
                 Face face = Face::regular) {
    // A text wider than the picture starts left of its edge.
    font.draw(picture, (picture.width() - font.width(text, face)) / 2, y, text, colour, face);
}

} // namespace

// Shortens key names for a cap. The arrow keys become arrow signs, "Keypad 5" becomes "5", and
// "Left Shift" becomes "LShift". A bare "Keypad " or "Left " stays as it is, because of the size
// checks, and any other name is returned unchanged.
std::string capLabel(std::string_view name) {
    if (name == "Up")
        return "↑";
    if (name == "Down")
        return "↓";
    if (name == "Left")
        return "←";
    if (name == "Right")
        return "→";
    constexpr std::string_view keypad = "Keypad ";
    if (name.starts_with(keypad) && name.size() > keypad.size())
        return std::string(name.substr(keypad.size()));
    for (const auto& [side, shortSide] :
         {std::pair<std::string_view, std::string_view>{"Left ", "L"}, {"Right ", "R"}})
        if (name.starts_with(side) && name.size() > side.size())
            return std::string(shortSide) + std::string(name.substr(side.size()));
    return std::string(name);
}

// Greedy wrapping. The pieces between separators are joined while the font's width of the line
// stays within width. A piece wider than width on its own still gets a line of its own, because an
// empty line always takes the next piece.
std::vector<std::string> wrapText(const TextFont& font, std::string_view text, int width,
                                  std::string_view separator) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t end = text.find(separator, i);
        const std::string_view piece =
            text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        i = end == std::string_view::npos ? text.size() : end + separator.size();
        // Doubled separators or one at either end give empty pieces, which are skipped.
        if (piece.empty())
            continue;
        std::string joined =
            line.empty() ? std::string(piece) : line + std::string(separator) + std::string(piece);
        if (line.empty() || font.width(joined) <= width) {
            line = std::move(joined);
            continue;
        }
        lines.push_back(std::move(line));
        line = std::string(piece);
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

HelpPage::HelpPage(const KeyBindingTable& keys, KeyNamer keyName, Callbacks callbacks)
    : keys_(keys), keyName_(std::move(keyName)), callbacks_(std::move(callbacks)) {}

// Any key other than the arrows and escape leaves the page as it is.
void HelpPage::key(const KeyInput& input) {
    switch (input.screenKey) {
    case vk::right:
    case vk::down:
        page_ = 2;
        break;
    case vk::left:
    case vk::up:
        page_ = 1;
        break;
    case vk::escape:
        page_ = 1; // the help opens on its picture next time
        if (callbacks_.back)
            callbacks_.back();
        break;
    default:
        break;
    }
}

std::optional<std::string> HelpPage::caption(const Words& words) const {
    return words(page_ == 1 ? Word::helpCaptionControls : Word::helpCaptionAllKeys);
}

// The key names are joined by " / ". Without a namer each key shows its number, and an empty list
// gives an empty string.
std::string HelpPage::namesOf(const KeyList& keys) const {
    std::string text;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0)
            text += " / ";
        text += keyName_ ? keyName_(keys[i]) : std::to_string(static_cast<int>(keys[i]));
    }
    return text;
}

std::vector<std::string> HelpPage::allKeysLines(const Words& words) const {
    std::vector<std::string> lines{words(Word::helpAllKeysTitle)};
    const char* const arrows[4] = {"↑", "↓", "←", "→"};
    for (int player = 1; player <= 2; ++player) {
        std::string keys;
        for (int c = 0; c < controlCount; ++c) {
            const std::string names = namesOf(keys_.keysOf(player, allControls[c]));
            if (!keys.empty())
                keys += pieceGap;
            // The first four controls take the arrows in the order up, down, left, right. Every
            // later control is worded as the bomb.
            keys +=
                c < 4 ? std::string(arrows[c]) + " " + names : words(Word::helpKeyBomb, {names});
        }
        lines.push_back(words(Word::helpPlayerKeys, {std::to_string(player), keys}));
    }
    for (const Word word : {Word::helpPadRun, Word::helpPadButtons, Word::helpEsc, Word::helpEnter,
                            Word::helpF10, Word::helpFullscreen, Word::helpMute, Word::helpRematch,
                            Word::helpComputer, Word::helpPageBack})
        lines.push_back(words(word));
    return lines;
}

void HelpPage::draw(Picture& picture, const OverlayArt& art) const {
    if (page_ == 1)
        drawControls(picture, art);
    else
        drawAllKeys(picture, art);
}

void HelpPage::drawControls(Picture& picture, const OverlayArt& art) const {
    const Picture& help = art.picture("help");
    copyRectangle(picture, 0, 0, picture.width(), picture.height(), help, 0, 0, CopyMode::replace);
    // The help picture's top-left pixel is taken as its background, both for the caps and for the
    // ink scan.
    const Rgb background = help.at(0, 0);
    for (int player = 1; player <= 2; ++player)
        for (int c = 0; c < controlCount; ++c) {
            const KeyList& bound = keys_.keysOf(player, allControls[c]);
            // Default bindings are already shown on the picture, so caps go only where the player
            // changed a key. A control with no key at all gets no cap, and only the first bound
            // key is shown.
            if (bound == KeyBindingTable::defaultKeys(player, allControls[c]) || bound.empty())
                continue;
            const std::string name = keyName_ ? keyName_(bound.front())
                                              : std::to_string(static_cast<int>(bound.front()));
            drawCap(picture, art.font, caps::capOf(player, c), capLabel(name), background);
        }
}

void HelpPage::drawAllKeys(Picture& picture, const OverlayArt& art) const {
    const Picture& help = art.picture("help");
    const Rgb background = help.at(0, 0);
    picture.fill(background);
    copyRectangle(picture, 0, 0, picture.width(), titleRows, help, 0, 0, CopyMode::replace);

    const TextFont& font = art.font;
    const std::vector<std::string> lines = allKeysLines(art.words);
    const int width = picture.width() - 2 * margin;
    const int step = font.lineHeight();
    // The text starts 2 rows below the kept title.
    int y = titleRows + 2;
    drawCentred(picture, font, y, lines.front(), titleGold, Face::bold);
    y += step + 4;
    // The players' keys, each piece whole on its line; the pads; the game's own keys; the way
    // on at the foot. A line too long goes on, indented, below.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        // The player lines wrap at pieceGap so that each control's keys stay whole and gold; the
        // other lines wrap at spaces and are white.
        const bool player = i <= 2;
        if (i == 3 || i == 5)
            y += 4; // the pads, then the game's own keys, a little apart
        const std::vector<std::string> parts =
            wrapText(font, lines[i], width - indent, player ? pieceGap : std::string_view(" "));
        for (std::size_t p = 0; p < parts.size(); ++p) {
            font.draw(picture, margin + (p > 0 ? indent : 0), y, parts[p],
                      player ? titleGold : white);
            y += step;
        }
    }
    // The foot is placed from the picture's height, not from where the list ended.
    drawCentred(picture, font, picture.height() - step - 4, lines.back(), captionGrey);
}

} // namespace quorvane::app
