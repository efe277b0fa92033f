#include "app/online_page.h"

#include "app/notices.h"
#include "game/keyboard.h"

#include <algorithm>
#include <utility>

namespace quorvane::app {

namespace {

constexpr Rgb navy{0, 8, 56};           // the menu's background
constexpr Rgb grey{200, 200, 212};      // the menu's words
constexpr Rgb gold{255, 196, 64};       // the chosen row
constexpr Rgb frameRed{140, 16, 16};    // the menu's frame round the chosen entry
constexpr Rgb fieldBlue{16, 32, 96};    // the address field
constexpr Rgb refusedRed{255, 120, 96}; // an address refused
constexpr int titleRows = 100;          // the game's title, as on the menu
constexpr int margin = 16;

void frame(Picture& picture, int left, int top, int right, int bottom, Rgb colour) {
    for (int x = left; x < right; ++x)
        for (int y : {top, top + 1, bottom - 2, bottom - 1})
            picture.set(x, y, colour);
    for (int y = top; y < bottom; ++y)
        for (int x : {left, left + 1, right - 2, right - 1})
            picture.set(x, y, colour);
}

void centred(Picture& picture, const TextFont& font, int y, const std::string& text, Rgb colour,
             Face face = Face::regular) {
    font.draw(picture, (picture.width() - font.width(text, face)) / 2, y, text, colour, face);
}

} // namespace

OnlinePage::OnlinePage(Callbacks callbacks, std::string lastAddress)
    : callbacks_(std::move(callbacks)), address_(std::move(lastAddress)) {
    if (address_.size() > maxAddress)
        address_.resize(maxAddress);
}

void OnlinePage::shown() {
    select(selected_);
}

void OnlinePage::select(Row row) {
    selected_ = row;
    if (callbacks_.takeText)
        callbacks_.takeText(row == Row::join);
}

void OnlinePage::key(const KeyInput& input) {
    switch (input.screenKey) {
    case vk::up:
        select(Row::host);
        return;
    case vk::down:
        select(Row::join);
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
        if (selected_ == Row::host) {
            if (callbacks_.host)
                callbacks_.host(net::Endpoint{});
            return;
        }
        {
            std::string error;
            const std::optional<net::Endpoint> endpoint = net::parseEndpoint(address_, true, error);
            refused_ = !endpoint;
            if (endpoint && callbacks_.join) {
                if (callbacks_.takeText)
                    callbacks_.takeText(false);
                callbacks_.join(*endpoint);
            }
        }
        return;
    default:
        break;
    }
    if (selected_ == Row::join && input.key == SDL_SCANCODE_BACKSPACE && !address_.empty()) {
        // One character off the end, however many bytes it took.
        std::size_t cut = address_.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(address_[cut]) & 0xC0) == 0x80)
            --cut;
        address_.resize(cut);
        refused_ = false;
    }
}

void OnlinePage::text(const std::string& typed) {
    if (selected_ != Row::join)
        return;
    // An address is printable ASCII; anything else typed is left out.
    for (const char c : typed) {
        if (c <= ' ' || c > '~' || address_.size() >= maxAddress)
            continue;
        address_ += c;
        refused_ = false;
    }
}

void OnlinePage::draw(Picture& picture, const OverlayArt& art) const {
    const TextFont& font = art.font;
    const Words& words = art.words;
    picture.fill(navy);
    const Picture& menu = art.picture("MENU");
    for (int y = 0; y < titleRows && y < menu.height() && y < picture.height(); ++y)
        std::copy_n(menu.row(y), std::min(menu.width(), picture.width()), picture.row(y));
    centred(picture, font, 104, words(Word::onlinePageTitle), gold, Face::bold);

    const int line = font.lineHeight();
    const int right = picture.width() - margin;
    // Hosting.
    int y = 132;
    const bool hosting = selected_ == Row::host;
    if (hosting)
        frame(picture, margin, y - 4, right, y + 2 * line + 6, frameRed);
    centred(picture, font, y, words(Word::onlinePageHost), hosting ? gold : white, Face::bold);
    centred(picture, font, y + line + 2,
            words(Word::onlinePageHostHint, {std::to_string(net::defaultPort)}), grey);
    // Joining.
    y = 186;
    const bool joining = selected_ == Row::join;
    if (joining)
        frame(picture, margin, y - 4, right, y + 3 * line + 14, frameRed);
    centred(picture, font, y, words(Word::onlinePageJoin), joining ? gold : white, Face::bold);
    const int fieldTop = y + line + 4;
    for (int fy = fieldTop; fy < fieldTop + line + 4; ++fy)
        for (int fx = margin + 8; fx < right - 8; ++fx)
            picture.set(fx, fy, fieldBlue);
    // The field shows the end of a long address, with a cursor while it is edited.
    std::string shown = address_ + (joining ? "|" : "");
    const int room = right - margin - 24;
    while (!shown.empty() && font.width(shown) > room)
        shown.erase(0, 1);
    font.draw(picture, margin + 12, fieldTop + 2, shown, white);
    centred(picture, font, fieldTop + line + 8, words(Word::onlinePageJoinHint), grey);
    if (refused_) {
        int ry = fieldTop + 2 * line + 16;
        for (const std::string& row :
             noticeLines(font, words(Word::onlinePageBadAddress), picture.width() - 2 * margin))
            centred(picture, font, (ry += line) - line, row, refusedRed);
    }
    centred(picture, font, picture.height() - line - 8, words(Word::onlinePageKeys), grey);
}

} // namespace quorvane::app
