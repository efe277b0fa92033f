/*
 * Builds and draws the end-of-match panel: resultLines turns a MatchResult into the four texts,
 * drawResultPanel wraps each one to the panel's inner width, then sizes the box with
 * resultPanelRows from the wrapped count, paints a navy fill with a one-pixel gold edge, and
 * centres the lines, the first bold and gold.
 */
#include "app/result_panel.h"

#include "app/notices.h"

#include <algorithm>

namespace quorvane::app {

namespace {

constexpr Rgb panelColour{0, 8, 56}; // the header's navy, as the notices' band
constexpr Rgb edgeColour{255, 200, 0};
constexpr Rgb winnerColour{255, 200, 0};
constexpr int side = 16;      // the arena's outer wall column on either side stays in view
constexpr int padding = 4;    // between the panel's edge and its words
constexpr int panelTop = 218; // just below the round's banner (picture rows 160 to 208)

} // namespace

std::string matchTimeText(std::chrono::seconds took) {
    // A negative duration counts as zero; e.g. 125 s gives 125 / 60 = 2 and 125 % 60 = 5, so
    // "2:05".
    const long long total = std::max<long long>(took.count(), 0);
    const long long seconds = total % 60;
    return std::to_string(total / 60) + (seconds < 10 ? ":0" : ":") + std::to_string(seconds);
}

std::vector<std::string> resultLines(const MatchResult& result, const Words& words) {
    const std::string score =
        std::to_string(result.winnerWins) + ":" + std::to_string(result.loserWins);
    return {result.computerWon ? words(Word::resultComputerWins)
                               : words(Word::resultPlayerWins, {std::to_string(result.winner)}),
            words(Word::resultScore, {score}),
            words(Word::resultTime, {matchTimeText(result.took)}), words(Word::resultKeys)};
}

PanelRows resultPanelRows(const TextFont& font, int lineCount) {
    // Rows for the lines, the padding above and below, and the two edge rows; e.g. three lines of
    // a 12-row font give 36 + 8 + 2 = 46, rows 218 to 264.
    const int height = lineCount * font.lineHeight() + 2 * padding + 2;
    return {panelTop, panelTop + height};
}

void drawResultPanel(Picture& picture, const TextFont& font,
                     const std::vector<std::string>& lines) {
    const int width = picture.width() - 2 * side;
    // A line too long for the panel is cut as the notices cut theirs.
    std::vector<std::string> shown;
    for (const std::string& line : lines) {
        const std::vector<std::string> broken = noticeLines(font, line, width - 2 * padding);
        shown.insert(shown.end(), broken.begin(), broken.end());
    }
    const PanelRows rows = resultPanelRows(font, static_cast<int>(shown.size()));
    // Rows past the picture's foot are not drawn, while the edge test below still uses
    // rows.bottom, so a clipped panel shows no lower edge.
    const int bottom = std::min(rows.bottom, picture.height());
    for (int y = rows.top; y < bottom; ++y)
        for (int x = side; x < side + width && x < picture.width(); ++x) {
            const bool edge =
                y == rows.top || y == rows.bottom - 1 || x == side || x == side + width - 1;
            picture.set(x, y, edge ? edgeColour : panelColour);
        }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const Face face = i == 0 ? Face::bold : Face::regular;
        const int lineWidth = font.width(shown[i], face);
        // Each line starts below the top edge row and the padding; a line as wide as the panel
        // starts at side.
        font.draw(picture, side + (width - lineWidth) / 2,
                  rows.top + 1 + padding + static_cast<int>(i) * font.lineHeight(), shown[i],
                  i == 0 ? winnerColour : white, face);
    }
}

} // namespace quorvane::app
