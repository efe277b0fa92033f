// The end of a local match: over the last round's banner, a panel with the winner, the score,
// how long the match took and the keys that lead on (Enter: the menu, R: a rematch). Drawn
// onto a copy of the game's picture, as the notices are (notices.h); the picture the screens
// drew is left alone.
#pragma once

#include "presentation/picture.h"
#include "presentation/text_font.h"
#include "text/words.h"

#include <chrono>
#include <string>
#include <vector>

namespace quorvane::app {

struct MatchResult {
    int winner = 1;           // 1 or 2
    bool computerWon = false; // player 2 was the computer's and won
    int winnerWins = 0;
    int loserWins = 0;
    std::chrono::seconds took{0};
};

// A match's length as m:ss (minutes past an hour keep counting: 61:05).
std::string matchTimeText(std::chrono::seconds took);

// The panel's lines, in the words given: the winner, the score, the time, the keys.
std::vector<std::string> resultLines(const MatchResult& result, const Words& words);

// Draws the panel with the lines (the first in bold) below the round's banner.
void drawResultPanel(Picture& picture, const TextFont& font, const std::vector<std::string>& lines);

// The panel's rows on the picture: [top, bottom).
struct PanelRows {
    int top;
    int bottom;
};
PanelRows resultPanelRows(const TextFont& font, int lineCount);

} // namespace quorvane::app
