#include "app/online_page.h"

#include "app/help_page.h"
#include "app/page_style.h"
#include "game/keyboard.h"
#include "net/join_code.h"

#include <algorithm>
#include <utility>

namespace quorvane::app {

namespace {

constexpr Rgb fieldBlue{16, 32, 96};    // the address field
constexpr Rgb refusedRed{255, 120, 96}; // an address refused
constexpr int margin = 16;

std::string withPort(const net::Endpoint& at) {
    return at.port == net::defaultPort ? at.host : at.host + ":" + std::to_string(at.port);
}

} // namespace

OnlinePage::OnlinePage(Callbacks callbacks, std::string lastAddress)
    : callbacks_(std::move(callbacks)), address_(std::move(lastAddress)) {
    if (address_.size() > maxAddress)
        address_.resize(maxAddress);
}

void OnlinePage::shown() {
    select(row_);
}

OnlinePage::Row OnlinePage::selected() const {
    return row_ == hostRow ? Row::host : row_ == joinRow ? Row::join : Row::game;
}

void OnlinePage::select(int row) {
    row_ = std::clamp(row, hostRow, joinRow + static_cast<int>(games_.size()));
    if (callbacks_.takeText)
        callbacks_.takeText(row_ == joinRow);
}

void OnlinePage::setGames(std::vector<LanGame> games) {
    if (games.size() > maxGames)
        games.resize(maxGames);
    games_ = std::move(games);
    // A game chosen that has gone: the last one left, or the field.
    if (row_ > joinRow + static_cast<int>(games_.size()))
        select(joinRow + static_cast<int>(games_.size()));
}

void OnlinePage::joinTyped(bool watch) {
    // Spaces around what was typed (a code read aloud, pasted) do not count.
    const std::size_t first = address_.find_first_not_of(' ');
    const std::string typed =
        first == std::string::npos
            ? std::string()
            : address_.substr(first, address_.find_last_not_of(' ') - first + 1);
    const net::JoinTarget target = net::parseJoinTarget(typed);
    if (!target.endpoint) {
        refused_ = target.fromCode ? Refusal::code : Refusal::address;
        return;
    }
    refused_ = Refusal::none;
    if (callbacks_.takeText)
        callbacks_.takeText(false);
    if (const auto& go = watch ? callbacks_.watch : callbacks_.join)
        go(*target.endpoint);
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
        if (input.repeat)
            return;
        if (row_ == hostRow) {
            if (callbacks_.host)
                callbacks_.host(net::Endpoint{});
        } else if (row_ == joinRow) {
            joinTyped();
        } else if (callbacks_.join) {
            if (callbacks_.takeText)
                callbacks_.takeText(false);
            callbacks_.join(games_[static_cast<std::size_t>(row_ - joinRow - 1)].endpoint);
        }
        return;
    default:
        break;
    }
    // Watching in place of joining: Tab on the field, W on a game found.
    if (input.down && !input.repeat && row_ == joinRow && input.key == SDL_SCANCODE_TAB) {
        joinTyped(true);
        return;
    }
    if (input.down && !input.repeat && row_ > joinRow && input.key == SDL_SCANCODE_W &&
        callbacks_.watch) {
        callbacks_.watch(games_[static_cast<std::size_t>(row_ - joinRow - 1)].endpoint);
        return;
    }
    if (row_ == joinRow && input.key == SDL_SCANCODE_BACKSPACE && !address_.empty()) {
        // One character off the end, however many bytes it took.
        std::size_t cut = address_.size() - 1;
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
        for (const std::string& row : wrapText(font, words(why), picture.width() - 2 * margin)) {
            drawCentred(picture, font, y, row, refusedRed);
            y += line;
        }
    }
    // The games on this network.
    y = std::max(y + 4, 268);
    drawCentred(picture, font, y,
                words(games_.empty() ? Word::onlinePageNoGames : Word::onlinePageGames), pageGrey);
    y += line + 2;
    for (std::size_t i = 0; i < games_.size(); ++i, y += line + 2) {
        const bool chosen = row_ == joinRow + 1 + static_cast<int>(i);
        if (chosen)
            drawRowFrame(picture, margin, y - 2, right, y + line + 2);
        drawCentred(picture, font, y, games_[i].name + "  " + withPort(games_[i].endpoint),
                    chosen ? pageGold : white);
    }
    drawCentred(picture, font, picture.height() - 2 * line - 8, words(Word::onlinePageWatchKeys),
                pageGrey);
    drawCentred(picture, font, picture.height() - line - 6, words(Word::onlinePageKeys), pageGrey);
}

} // namespace quorvane::app
