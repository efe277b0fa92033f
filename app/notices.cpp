/*
 * Keeps one timed notice, lays it out in lines and paints it. Notices holds the latest text and
 * the moment it ends; show replaces both, shown answers only before that moment, and expire clears
 * them once after it so the caller knows to draw again. noticeLines breaks the text into at most
 * two lines of a given width, handing overlong ones to cutToFit, and drawNotice paints a band of
 * that many lines at the picture's foot. settingsNotice picks the words for a settings file's
 * problems.
 */
#include "app/notices.h"

namespace quorvane::app {

namespace {

constexpr Rgb bandColour{0, 8, 56}; // the header's navy
constexpr Rgb edgeColour{255, 200, 0};
constexpr int margin = 6;
constexpr int maxLines = 2;
const std::string ellipsis = "\xE2\x80\xA6";

// The longest start of `text` that fits with an ellipsis after it, cut at a character's
// boundary.
std::string cutToFit(const TextFont& font, std::string_view text, int width) {
    // Each pass drops one byte, then any continuation bytes before it and a lead byte left bare,
    // so the cut never ends inside a multi-byte character; it stops once the cut with the ellipsis
    // fits. When nothing fits, the ellipsis alone is returned.
    std::string cut(text);
    while (!cut.empty() && font.width(cut + ellipsis) > width) {
        cut.pop_back();
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xc0) == 0x80)
            cut.pop_back();
        if (!cut.empty() && static_cast<unsigned char>(cut.back()) >= 0xc0)
            cut.pop_back(); // a lead byte left without its continuation
    }
    // Spaces left at the cut's end are dropped so the ellipsis sits against the last word.
    while (!cut.empty() && cut.back() == ' ')
        cut.pop_back();
    return cut + ellipsis;
}

} // namespace

void Notices::show(std::string text, Clock::time_point now) {
    text_ = std::move(text);
    until_ = now + shownFor;
}

const std::string* Notices::shown(Clock::time_point now) const {
    return until_ && now < *until_ ? &text_ : nullptr;
}

std::optional<Notices::Clock::time_point> Notices::endsAt() const {
    return until_;
}

bool Notices::expire(Clock::time_point now) {
    // True just once per notice: the first call at or after its end clears it, and later calls
    // find no end set.
    if (!until_ || now < *until_)
        return false;
    until_.reset();
    text_.clear();
    return true;
}

std::vector<std::string> noticeLines(const TextFont& font, std::string_view text, int width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    // Words are split on single spaces; a run of spaces gives empty words, which are skipped.
    while (i < text.size()) {
        const std::size_t space = text.find(' ', i);
        const std::string_view word =
            text.substr(i, space == std::string_view::npos ? std::string_view::npos : space - i);
        i = space == std::string_view::npos ? text.size() : space + 1;
        if (word.empty())
            continue;
        const std::string joined =
            line.empty() ? std::string(word) : line + " " + std::string(word);
        // A word joins the line while the line still fits; a word wider than the width on its own
        // still starts a line and is cut when the line is pushed.
        if (font.width(joined) <= width || line.empty()) {
            line = joined;
            continue;
        }
        lines.push_back(line);
        line = std::string(word);
        // With maxLines at two this runs as soon as the first line is pushed: the current word and
        // everything after it, spacing kept, become the last line. With width 100 and words 60
        // wide in "a b c", "a" is pushed and "b c", 120 wide, is cut to fit.
        if (static_cast<int>(lines.size()) == maxLines - 1) {
            // The last line takes the rest, cut when it does not fit.
            std::string rest = line;
            if (i < text.size())
                rest.append(" ").append(text.substr(i));
            line = font.width(rest) <= width ? rest : cutToFit(font, rest, width);
            i = text.size();
        }
    }
    if (!line.empty())
        lines.push_back(font.width(line) <= width ? line : cutToFit(font, line, width));
    return lines;
}

std::optional<std::string> settingsNotice(const settings::Loaded& loaded, const Words& words) {
    const std::string line = std::to_string(loaded.firstProblemLine);
    // Checked in order: a file unread, or not parsed with no line known, gives the plain notice; a
    // parse failure with a line names that line; a parsed file with no problems gives nothing;
    // problems name their line only when it is above zero.
    if (loaded.unread || (!loaded.parsed && loaded.firstProblemLine == 0))
        return words(Word::noticeSettingsUnread);
    if (!loaded.parsed)
        return words(Word::noticeSettingsUnreadLine, {line});
    if (loaded.problems.empty())
        return std::nullopt;
    return loaded.firstProblemLine > 0 ? words(Word::noticeSettingsValue, {line})
                                       : words(Word::noticeSettingsUnread);
}

void drawNotice(Picture& picture, const TextFont& font, std::string_view text) {
    const std::vector<std::string> lines = noticeLines(font, text, picture.width() - 2 * margin);
    if (lines.empty())
        return;
    // One line fills the arena's outer wall row at the picture's foot (16 pixels) and covers
    // no cell a player walks on; a second line, for a long text, rises above it.
    const int height = static_cast<int>(lines.size()) * font.lineHeight() + 2;
    const int top = picture.height() - height;
    // Rows start at zero at least, so a band taller than the picture is clipped at its top.
    for (int y = std::max(top, 0); y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.set(x, y, y == top ? edgeColour : bandColour);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int width = font.width(lines[i]);
        // Each line is centred across the picture, the first one row below the edge row.
        font.draw(picture, (picture.width() - width) / 2,
                  top + 1 + static_cast<int>(i) * font.lineHeight(), lines[i], white);
    }
}

} // namespace quorvane::app
