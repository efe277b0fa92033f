/*
 * Lists the replays in a folder and lets the player watch or delete one. refresh reads the
 * folder's entries and keeps cached summaries, which summary fills lazily per path, so only rows
 * drawn or chosen get their file read. choose holds the chosen row and the window of shown rows in
 * range; key routes presses either to the list or, while asking_, to the yes/no question whose
 * answer deletes through the host. draw turns each entry and summary into a ReplayRow with
 * describeReplay and lays it out in two lines, plus the footer, the scroll markers and the
 * question box.
 */
#include "app/replays_page.h"

#include "app/page_style.h"

#include "app/notices.h"
#include "app/result_panel.h"
#include "presentation/pictures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace quorvane::app {

namespace {

constexpr Rgb rowNavy{16, 28, 86};     // the chosen row's ground
constexpr Rgb dimGrey{150, 156, 184};  // the lesser words
constexpr Rgb faultRed{255, 120, 100}; // a broken replay, a failure
constexpr int titleTop = 96;
constexpr int listTop = 118;
constexpr int side = 6;
constexpr int textInset = 5;
const std::string dash = " \xE2\x80\x93 ";

std::string twoDigits(int n) {
    // Room for two digits and the terminator, and more if n is outside 0..99.
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// Words for one side: keyboard and pad sides are named by player number, the computer by its
// level, and an online side as this machine's player or, when the other side is this machine, as
// the opponent.
std::string sideText(const ReplaySide& s, int player, bool anyThisMachine, const Words& words) {
    using Kind = ReplaySide::Kind;
    switch (s.kind) {
    case Kind::keyboard:
        return words(Word::replaysPlayer, {std::to_string(player)});
    case Kind::gamepad:
        return words(Word::replaysPad, {std::to_string(player)});
    case Kind::computer:
        // A computer side recorded without a level, or with one outside the three, gets the plain
        // computer word.
        if (!s.level)
            return words(Word::replaysComputer);
        switch (*s.level) {
        case ai::Level::easy:
            return words(Word::replaysComputerEasy);
        case ai::Level::normal:
            return words(Word::replaysComputerNormal);
        case ai::Level::hard:
            return words(Word::replaysComputerHard);
        }
        return words(Word::replaysComputer);
    case Kind::onlineHost:
    case Kind::onlinePeer:
        if (s.thisMachine)
            return words(Word::replaysYou);
        return words(anyThisMachine ? Word::replaysOnlineOpponent : Word::replaysOnlinePlayer);
    case Kind::unknown:
        break;
    }
    return words(Word::replaysUnknownSide);
}

// The text cut with an ellipsis to `width` (notices.h's rule, one line).
std::string fitted(const TextFont& font, const std::string& text, int width,
                   Face face = Face::regular) {
    if (font.width(text, face) <= width)
        return text;
    // The first line the notice wrapping would give starts the cut; each pass then drops bytes
    // until the line with the ellipsis fits.
    const std::vector<std::string> lines = noticeLines(font, text, width);
    std::string line = lines.empty() ? std::string() : lines.front();
    while (!line.empty() && font.width(line + "\xE2\x80\xA6", face) > width) {
        line.pop_back();
        // The continuation bytes, then their lead byte, are removed, so at least one whole
        // character goes per pass and no half character is left.
        while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xc0) == 0x80)
            line.pop_back();
        if (!line.empty() && static_cast<unsigned char>(line.back()) >= 0xc0)
            line.pop_back();
    }
    return line + "\xE2\x80\xA6";
}

void centred(Picture& picture, const TextFont& font, int y, const std::string& text, Rgb colour,
             Face face = Face::regular) {
    // Every centred line is kept inside the side margins on both sides.
    drawCentred(picture, font, y, fitted(font, text, picture.width() - 2 * side, face), colour,
                face);
}

} // namespace

bool ReplaysPageHost::removeReplay(const std::string& path) {
    std::error_code error;
    // True only when a file was actually removed: a path that is already gone gives false, and the
    // error code keeps failures from throwing.
    return std::filesystem::remove(path, error) && !error;
}

ReplayRow describeReplay(const ReplayEntry& entry, const ReplaySummary& summary,
                         const Words& words) {
    ReplayRow row;
    // Hours and minutes are zero-padded, as are day and month: the Russian form reads DD.MM.YYYY
    // hh:mm and the others YYYY-MM-DD hh:mm.
    const std::string time = twoDigits(entry.hour) + ":" + twoDigits(entry.minute);
    if (words.language() == Language::russian)
        row.date = twoDigits(entry.day) + "." + twoDigits(entry.month) + "." +
                   std::to_string(entry.year) + " " + time;
    else
        row.date = std::to_string(entry.year) + "-" + twoDigits(entry.month) + "-" +
                   twoDigits(entry.day) + " " + time;
    // A broken replay shows only its date and the broken word; its score and length stay empty.
    if (summary.state == ReplaySummary::State::broken) {
        row.broken = true;
        row.sides = words(Word::replaysBroken);
        return row;
    }
    if (summary.state == ReplaySummary::State::cutShort)
        row.date += " (" + words(Word::replaysCutShort) + ")";
    const bool anyThisMachine = summary.sides[0].thisMachine || summary.sides[1].thisMachine;
    row.sides = sideText(summary.sides[0], 1, anyThisMachine, words) + dash +
                sideText(summary.sides[1], 2, anyThisMachine, words);
    row.score = std::to_string(summary.wins[0]) + ":" + std::to_string(summary.wins[1]);
    // The length is the match time of summary.seconds, put into the length word.
    row.length = words(Word::replaysLength, {matchTimeText(std::chrono::seconds(summary.seconds))});
    return row;
}

ReplaysPage::ReplaysPage(std::string folder, ReplaysPageHost& host)
    : folder_(std::move(folder)), host_(host) {
    refresh();
}

void ReplaysPage::refresh() {
    // The chosen entry is remembered by path so the choice survives the list changing; on an empty
    // list there is no path.
    const std::string was =
        chosen_ < static_cast<int>(entries_.size()) ? entries_[chosen_].path : std::string();
    entries_ = listReplays(folder_);
    // A summary is kept while its replay is listed, unless the replay was still being
    // written (cut short) when it was read.
    std::map<std::string, ReplaySummary> kept;
    // A cut-short summary is dropped so it is read again, since its file may have grown since.
    for (const ReplayEntry& entry : entries_) {
        const auto it = summaries_.find(entry.path);
        if (it != summaries_.end() && it->second.state != ReplaySummary::State::cutShort)
            kept.insert(*it);
    }
    summaries_ = std::move(kept);
    // A reread ends any open question and clears a shown failure.
    asking_ = false;
    failure_ = Failure::none;
    int index = 0;
    // If the remembered path is no longer listed, the first row is chosen.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].path == was)
            index = static_cast<int>(i);
    // The window starts at the top, and choose scrolls it down to the chosen row.
    first_ = 0;
    choose(index);
}

// summaries_ is a cache filled here on first use, which is why a const draw can add to it;
// entries_.at throws for an index past the list.
const ReplaySummary& ReplaysPage::summary(std::size_t index) const {
    const std::string& path = entries_.at(index).path;
    auto it = summaries_.find(path);
    if (it == summaries_.end())
        it = summaries_.emplace(path, summariseReplay(path)).first;
    return it->second;
}

void ReplaysPage::choose(int index) {
    const int count = static_cast<int>(entries_.size());
    // On an empty list chosen_ becomes 0.
    chosen_ = std::clamp(index, 0, std::max(count - 1, 0));
    if (chosen_ < first_)
        first_ = chosen_;
    // With first_ at 0, choosing row visibleRows moves first_ to 1, keeping the chosen row the
    // last one shown.
    if (chosen_ >= first_ + visibleRows)
        first_ = chosen_ - visibleRows + 1;
    // The window never starts past count - visibleRows, so a short list or the list's end has no
    // empty rows below it.
    first_ = std::clamp(first_, 0, std::max(count - visibleRows, 0));
}

void ReplaysPage::answer() {
    asking_ = false;
    // No, or an empty list, just closes the question.
    if (!yes_ || entries_.empty())
        return;
    const std::string path = entries_[chosen_].path;
    // A failed removal keeps the entry listed and says so in the footer.
    if (!host_.removeReplay(path)) {
        failure_ = Failure::notDeleted;
        return;
    }
    summaries_.erase(path);
    entries_.erase(entries_.begin() + chosen_);
    // Choosing the same index again clamps it, so deleting the last row chooses the new last row.
    choose(chosen_);
}

void ReplaysPage::key(const KeyInput& input) {
    if (!input.down)
        return;
    const std::uint16_t key = input.screenKey;
    // While asking, only these four keys count; every other press is swallowed.
    if (asking_) {
        if (key == vk::left || key == vk::right)
            yes_ = !yes_;
        else if (key == vk::enter)
            answer();
        else if (key == vk::escape)
            asking_ = false;
        return;
    }
    // Any other press clears the last failure message.
    failure_ = Failure::none;
    if (key == vk::escape) {
        host_.back();
    } else if (key == vk::up) {
        // Up and Down come before the empty-list check, and choose clamps them to row 0.
        choose(chosen_ - 1);
    } else if (key == vk::down) {
        choose(chosen_ + 1);
    } else if (entries_.empty()) {
        return;
    } else if (key == vk::enter && !input.repeat) {
        // A broken replay is not opened; its failure is shown in the footer instead.
        if (summary(chosen_).state == ReplaySummary::State::broken)
            failure_ = Failure::broken;
        else
            host_.watch(entries_[chosen_].path);
    } else if ((key == deleteKey || key == vk::left) && !input.repeat) {
        asking_ = true;
        // The question always starts on No, so an Enter pressed straight away deletes nothing.
        yes_ = false;
    }
}

void ReplaysPage::draw(Picture& picture, const OverlayArt& art) const {
    const TextFont& font = art.font;
    const Words& words = art.words;
    const int width = picture.width();
    drawPageBackground(picture, art);
    // The title sits at row 96, just under the game's title copied by drawPageBackground.
    centred(picture, font, titleTop, words(Word::replaysTitle), pageGold, Face::bold);

    const int line = font.lineHeight();
    if (entries_.empty()) {
        centred(picture, font, listTop + 2 * rowHeight, words(Word::replaysNone), pageGrey);
    }
    const int last = std::min(static_cast<int>(entries_.size()), first_ + visibleRows);
    for (int i = first_; i < last; ++i) {
        const int top = listTop + (i - first_) * rowHeight;
        if (i == chosen_) {
            fillRectangle(picture, side, top, width - side, top + rowHeight - 2, rowNavy);
            drawRowFrame(picture, side, top, width - side, top + rowHeight - 2);
        }
        const ReplayRow row = describeReplay(entries_[i], summary(i), words);
        const int left = side + textInset;
        const int right = width - side - textInset;
        // The two lines are centred in the row's height less its 2-pixel gap.
        const int y1 = top + (rowHeight - 2 - 2 * line) / 2;
        const int y2 = y1 + line;
        const int scoreWidth = font.width(row.score, Face::bold);
        const int lengthWidth = font.width(row.length);
        // The date, then the length and the score at the right; the sides below.
        const int rightWords = scoreWidth + (lengthWidth ? lengthWidth + 8 : 0);
        font.draw(picture, left, y1, fitted(font, row.date, right - left - rightWords - 8),
                  i == chosen_ ? white : pageGrey);
        font.draw(picture, right - scoreWidth, y1, row.score, pageGold, Face::bold);
        font.draw(picture, right - scoreWidth - 8 - lengthWidth, y1, row.length, dimGrey);
        font.draw(picture, left, y2, fitted(font, row.sides, right - left),
                  row.broken ? faultRed : (i == chosen_ ? pageGrey : dimGrey));
    }
    // More above or below.
    const std::string up = "\xE2\x86\x91", down = "\xE2\x86\x93";
    // The up marker shows when rows are hidden above, the down marker when rows remain below the
    // last one shown.
    if (first_ > 0)
        font.draw(picture, width - side - font.width(up), titleTop, up, pageGold);
    if (last < static_cast<int>(entries_.size()))
        font.draw(picture, width - side - font.width(down), listTop + visibleRows * rowHeight - 2,
                  down, pageGold);

    const int footer = picture.height() - line - 4;
    // A failure replaces the key hints in the footer until the next press clears it.
    if (failure_ != Failure::none)
        centred(picture, font, footer,
                words(failure_ == Failure::notDeleted ? Word::replaysDeleteFailed
                                                      : Word::replaysBroken),
                faultRed);
    else
        centred(picture, font, footer, words(Word::replaysKeys), dimGrey);

    if (asking_) {
        // The question over the list's middle, Yes and No beside each other.
        const int top = listTop + 2 * rowHeight - 8;
        // The box holds the question, a gap and the Yes/No line: three lines plus 16 pixels of
        // padding.
        const int bottom = top + 3 * line + 16;
        fillRectangle(picture, side + 20, top, width - side - 20, bottom, pageNavy);
        drawRowFrame(picture, side + 20, top, width - side - 20, bottom);
        centred(picture, font, top + 6, words(Word::replaysDeleteQuestion), white, Face::bold);
        const std::string yes(words[Word::yes]), no(words[Word::no]);
        const int yTop = top + 8 + line + line / 2;
        const int boxWidth = 64;
        // Each 64-pixel box stands 8 pixels from the centre, Yes on the left and No on the right.
        const int boxes[2] = {width / 2 - boxWidth - 8, width / 2 + 8};
        for (int b = 0; b < 2; ++b) {
            const std::string& text = b == 0 ? yes : no;
            // The box matching yes_ gets the frame and gold letters.
            const bool on = (b == 0) == yes_;
            if (on)
                drawRowFrame(picture, boxes[b], yTop - 2, boxes[b] + boxWidth, yTop + line + 2);
            font.draw(picture, boxes[b] + (boxWidth - font.width(text, Face::bold)) / 2, yTop, text,
                      on ? pageGold : pageGrey, Face::bold);
        }
    }
}

} // namespace quorvane::app
