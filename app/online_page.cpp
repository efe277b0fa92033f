/*
 * Runs the online screen as a list of rows: row 0 hosts, row 1 is the typed address field, then
 * one row per game found on this network, then one per game joined lately. Row numbers are derived
 * from the two lists' sizes (firstRecentRow), so setGames and setRecent renumber the selection
 * whenever a list changes. Every move goes through select, which clamps the row and tells the
 * typing callback whether the field is chosen. Joining, watching, hosting and going back leave the
 * page only through the callbacks, and draw rebuilds the whole picture from the fields on each
 * call.
 */
#include "app/online_page.h"

#include "app/help_page.h"
#include "app/page_style.h"
#include "game/keyboard.h"
#include "net/join_code.h"
#include "settings/settings.h"

#include <algorithm>
#include <utility>

namespace quorvane::app {

namespace {

constexpr Rgb fieldBlue{16, 32, 96};    // the address field
constexpr Rgb refusedRed{255, 120, 96}; // an address refused
constexpr int margin = 16;

// The default port is left out. An endpoint on the default port shows as its bare host; an
// endpoint on port 5000 shows as "host:5000".
std::string withPort(const net::Endpoint& at) {
    return at.port == net::defaultPort ? at.host : at.host + ":" + std::to_string(at.port);
}

// Where a recent game's entry leads; nothing for one that leads nowhere.
std::optional<net::Endpoint> reachedBy(const std::string& entry) {
    // An entry that cannot be read as a recent game, or whose target parses to no endpoint, gives
    // nothing; setRecent drops such entries.
    const std::optional<settings::RecentGame> game = settings::readRecentGame(entry);
    return game ? net::parseJoinTarget(game->target).endpoint : std::nullopt;
}

// A recent game as listed: the text typed, or the found game's name and address.
std::string recentShown(const std::string& entry) {
    // An unreadable entry is listed as it stands. A game with no name shows its target alone;
    // otherwise the name and the target are separated by two spaces.
    const std::optional<settings::RecentGame> game = settings::readRecentGame(entry);
    if (!game)
        return entry;
    return game->name.empty() ? game->target : game->name + "  " + game->target;
}

} // namespace

OnlinePage::OnlinePage(Callbacks callbacks, std::string lastAddress)
    : callbacks_(std::move(callbacks)), address_(std::move(lastAddress)) {
    // Cut to the field's length limit, so text() and the field's width start from a bounded
    // string.
    if (address_.size() > maxAddress)
        address_.resize(maxAddress);
}

void OnlinePage::shown() {
    select(row_);
}

OnlinePage::Row OnlinePage::selected() const {
    // Rows between the field and the first recent row are found games. With two games, rows 2 and
    // 3 are games and rows from 4 on are recent.
    return row_ == hostRow           ? Row::host
           : row_ == joinRow         ? Row::join
           : row_ < firstRecentRow() ? Row::game
                                     : Row::recent;
}

int OnlinePage::lastRow() const {
    // With no games and no recent games this is joinRow. With two games and one recent game it is
    // 4.
    return firstRecentRow() + static_cast<int>(recent_.size()) - 1;
}

void OnlinePage::select(int row) {
    // Clamping makes up and down stop at the ends of the list rather than wrap. The callback is
    // told on every call, even when the row does not change, which is how shown() turns typing
    // back on.
    row_ = std::clamp(row, hostRow, lastRow());
    if (callbacks_.takeText)
        callbacks_.takeText(row_ == joinRow);
}

void OnlinePage::setGames(std::vector<LanGame> games) {
    if (games.size() > maxGames)
        games.resize(maxGames);
    // The old row and the old recent offset must be read before games_ is replaced, because both
    // depend on its size.
    const Row was = selected();
    const int firstRecentBefore = firstRecentRow();
    std::optional<net::Endpoint> chosenGame;
    if (was == Row::game)
        chosenGame = games_[static_cast<std::size_t>(row_ - joinRow - 1)].endpoint;
    games_ = std::move(games);
    // Host and field selections need no change, since rows 0 and 1 never move.
    if (was == Row::recent) {
        // The same recent game stays chosen above a list that grew or shrank.
        select(row_ - firstRecentBefore + firstRecentRow());
    } else if (chosenGame) {
        // The same game stays chosen; one that has gone: the last one left, or the field.
        const auto still = std::find_if(games_.begin(), games_.end(), [&](const LanGame& g) {
            return g.endpoint == *chosenGame;
        });
        // A game that went away leaves the selection on the same row if a game is still there, or
        // on the last remaining game, or on the field when no games are left.
        select(still != games_.end() ? joinRow + 1 + static_cast<int>(still - games_.begin())
                                     : std::min(row_, firstRecentRow() - 1));
    }
}

void OnlinePage::setRecent(std::vector<std::string> entries) {
    // Only entries that lead to an endpoint are kept, then the list is cut to the settings' limit.
    std::erase_if(entries, [](const std::string& e) { return !reachedBy(e); });
    if (entries.size() > settings::maxRecentGames)
        entries.resize(settings::maxRecentGames);
    recent_ = std::move(entries);
    // A shorter list may leave the selection past its end; it falls back to the new last row.
    if (row_ > lastRow())
        select(lastRow());
}

void OnlinePage::join(const net::Endpoint& at, const std::string& entry) {
    // Typing is turned off before leaving the page, and the entry is handed over before the
    // connection is asked for, as the callbacks' comments require.
    if (callbacks_.takeText)
        callbacks_.takeText(false);
    if (callbacks_.joining)
        callbacks_.joining(entry);
    if (callbacks_.join)
        callbacks_.join(at);
}

void OnlinePage::forgetChosen() {
    // row_ - firstRecentRow() is the chosen entry's index; the caller has checked that a recent
    // row is chosen.
    recent_.erase(recent_.begin() + (row_ - firstRecentRow()));
    if (callbacks_.recentChanged)
        callbacks_.recentChanged(recent_);
    // The next one takes its place; the last one gone: the one above.
    select(row_);
}

void OnlinePage::joinTyped(bool watch) {
    // Spaces around what was typed (a code read aloud, pasted) do not count.
    const std::size_t first = address_.find_first_not_of(' ');
    // Only spaces are trimmed. Text of nothing but spaces becomes empty, so "  30AG-085P " is
    // parsed as "30AG-085P".
    const std::string typed =
        first == std::string::npos
            ? std::string()
            : address_.substr(first, address_.find_last_not_of(' ') - first + 1);
    const net::JoinTarget target = net::parseJoinTarget(typed);
    if (!target.endpoint) {
        // The refusal says whether the text was read as a code or as an address, and it stays
        // until text() or Backspace edits the field.
        refused_ = target.fromCode ? Refusal::code : Refusal::address;
        return;
    }
    refused_ = Refusal::none;
    // Watching does not pass through join, so nothing is handed to the joining callback and the
    // game is not remembered.
    if (watch) {
        if (callbacks_.takeText)
            callbacks_.takeText(false);
        if (callbacks_.watch)
            callbacks_.watch(*target.endpoint);
        return;
    }
    join(*target.endpoint, typed);
}

void OnlinePage::key(const KeyInput& input) {
    switch (input.screenKey) {
    case vk::up:
        select(row_ - 1);
        return;
    case vk::down:
        select(row_ + 1);
        return;
    case vk::escape:
        if (callbacks_.takeText)
            callbacks_.takeText(false);
        if (callbacks_.back)
            callbacks_.back();
        return;
    case vk::enter:
        // A held Enter does not join or host a second time.
        if (input.repeat)
            return;
        if (row_ == hostRow) {
            if (callbacks_.host)
                callbacks_.host(net::Endpoint{});
        } else if (row_ == joinRow) {
            joinTyped();
        } else if (selected() == Row::game) {
            const LanGame& game = games_[static_cast<std::size_t>(row_ - joinRow - 1)];
            // The entry stored for a found game always carries an explicit port, unlike the listed
            // text built by withPort.
            const std::string address =
                game.endpoint.host + ":" + std::to_string(game.endpoint.port);
            join(game.endpoint, settings::recentGameEntry({game.name, address}));
        } else {
            const std::string entry = recent_[static_cast<std::size_t>(row_ - firstRecentRow())];
            // A recent entry that no longer reads as a game does nothing.
            if (const std::optional<net::Endpoint> at = reachedBy(entry))
                join(*at, entry);
        }
        return;
    case vk::left:
        // A pad's left forgets the recent game chosen (the keyboard's Delete does too).
        if (selected() == Row::recent && !input.repeat)
            forgetChosen();
        return;
    default:
        break;
    }
    // Watching in place of joining: Tab on the field, W on a game found or joined lately.
    if (input.down && !input.repeat && row_ == joinRow && input.key == SDL_SCANCODE_TAB) {
        joinTyped(true);
        return;
    }
    // Without a watch callback, W on a game row falls through to the keys below and does nothing
    // there.
    if (input.down && !input.repeat && row_ > joinRow && input.key == SDL_SCANCODE_W &&
        callbacks_.watch) {
        if (selected() == Row::game) {
            callbacks_.watch(games_[static_cast<std::size_t>(row_ - joinRow - 1)].endpoint);
        } else if (const std::optional<net::Endpoint> at =
                       reachedBy(recent_[static_cast<std::size_t>(row_ - firstRecentRow())])) {
            callbacks_.watch(*at);
        }
        return;
    }
    if (selected() == Row::recent && input.key == SDL_SCANCODE_DELETE && !input.repeat) {
        forgetChosen();
        return;
    }
    if (row_ == joinRow && input.key == SDL_SCANCODE_BACKSPACE && !address_.empty()) {
        // One character off the end, however many bytes it took.
        std::size_t cut = address_.size() - 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut steps back to that
        // character's first byte. For the two bytes C3 A9, cut starts on A9 and moves to C3, and
        // both bytes go.
        while (cut > 0 && (static_cast<unsigned char>(address_[cut]) & 0xC0) == 0x80)
            --cut;
        address_.resize(cut);
        refused_ = Refusal::none;
    }
}

void OnlinePage::text(const std::string& typed) {
    if (row_ != joinRow)
        return;
    // An address or a code is printable ASCII (a code's reader takes its spaces);
    // anything else typed is left out.
    for (const char c : typed) {
        // Bytes above 0x7F are negative as char, so they fail the first test along with control
        // characters. A full field skips the remaining characters rather than stopping.
        if (c < ' ' || c > '~' || address_.size() >= maxAddress)
            continue;
        address_ += c;
        refused_ = Refusal::none;
    }
}

void OnlinePage::draw(Picture& picture, const OverlayArt& art) const {
    const TextFont& font = art.font;
    const Words& words = art.words;
    drawPageBackground(picture, art);
    drawCentred(picture, font, 100, words(Word::onlinePageTitle), pageGold, Face::bold);

    const int line = font.lineHeight();
    const int right = picture.width() - margin;
    // Hosting.
    int y = 124;
    const bool hosting = row_ == hostRow;
    // The frame spans the heading and its hint line.
    if (hosting)
        drawRowFrame(picture, margin, y - 4, right, y + 2 * line + 6);
    drawCentred(picture, font, y, words(Word::onlinePageHost), hosting ? pageGold : white,
                Face::bold);
    drawCentred(picture, font, y + line + 2,
                words(Word::onlinePageHostHint, {std::to_string(net::defaultPort)}), pageGrey);
    // Joining by a code or an address.
    y = 170;
    const bool joining = row_ == joinRow;
    if (joining)
        drawRowFrame(picture, margin, y - 4, right, y + 3 * line + 14);
    drawCentred(picture, font, y, words(Word::onlinePageJoin), joining ? pageGold : white,
                Face::bold);
    const int fieldTop = y + line + 4;
    fillRectangle(picture, margin + 8, fieldTop, right - 8, fieldTop + line + 4, fieldBlue);
    // The field shows the end of a long text, with a cursor while it is edited.
    std::string shown = address_ + (joining ? "|" : "");
    const int room = right - margin - 24;
    while (!shown.empty() && font.width(shown) > room)
        shown.erase(0, 1);
    font.draw(picture, margin + 12, fieldTop + 2, shown, white);
    drawCentred(picture, font, fieldTop + line + 8, words(Word::onlinePageJoinHint), pageGrey);
    y = fieldTop + 2 * line + 16;
    if (refused_ != Refusal::none) {
        const Word why =
            refused_ == Refusal::code ? Word::onlinePageBadCode : Word::onlinePageBadAddress;
        // The refusal is wrapped to the page's width and pushes the list down by as many lines as
        // it takes.
        for (const std::string& row : wrapText(font, words(why), picture.width() - 2 * margin)) {
            drawCentred(picture, font, y, row, refusedRed);
            y += line;
        }
    }
    // The games on this network, then the games joined lately: as many lines as fit above the
    // keys, moved on so that the row chosen shows.
    struct ListLine {
        std::string text;
        int row = -1; // -1: a heading
    };
    std::vector<ListLine> list;
    // Headings carry row -1, which row_ never equals, so a heading is never drawn as chosen.
    list.push_back({words(games_.empty() ? Word::onlinePageNoGames : Word::onlinePageGames), -1});
    for (std::size_t i = 0; i < games_.size(); ++i) {
        std::string text = games_[i].name + "  " + withPort(games_[i].endpoint);
        if (games_[i].roundTrip)
            text += "  " + words(Word::onlinePageRoundTrip,
                                 {std::to_string(games_[i].roundTrip->count())});
        // Each game line's row matches the numbering used by selected() and key().
        list.push_back({std::move(text), joinRow + 1 + static_cast<int>(i)});
    }
    if (!recent_.empty())
        list.push_back({words(Word::onlinePageRecent), -1});
    for (std::size_t i = 0; i < recent_.size(); ++i)
        list.push_back({recentShown(recent_[i]), firstRecentRow() + static_cast<int>(i)});
    y += 4;
    const int keysTop = picture.height() - 2 * line - 8; // two lines of keys
    // At least one line is always shown, even when the space left is too small.
    const int fit = std::max(1, (keysTop - 2 - y) / (line + 2));
    std::size_t first = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].row == row_ && static_cast<int>(i) >= fit)
            first = i + 1 - static_cast<std::size_t>(fit);
    for (std::size_t i = first; i < list.size() && i < first + static_cast<std::size_t>(fit);
         ++i, y += line + 2) {
        const bool chosen = list[i].row == row_;
        if (chosen)
            drawRowFrame(picture, margin, y - 2, right, y + line + 2);
        const Rgb colour = list[i].row < 0 ? pageGrey : chosen ? pageGold : white;
        drawCentred(picture, font, y,
                    fitText(font, list[i].text, right - margin - 8, Face::regular), colour);
    }
    // The bottom line shows the keys for forgetting only while a recent game is chosen.
    const Word keys = selected() == Row::recent ? Word::onlinePageRecentKeys : Word::onlinePageKeys;
    drawCentred(picture, font, keysTop, words(Word::onlinePageWatchKeys), pageGrey);
    drawCentred(picture, font, picture.height() - line - 6, words(keys), pageGrey);
}

} // namespace quorvane::app
