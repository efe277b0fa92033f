/*
 * Keeps the main menu's framed entry and the computer's level, turns keys into moves between
 * entries, level steps and choices handed to the program through its callbacks, and paints the
 * page: the background picture, the frame at the chosen entry's row and the level line in its
 * band. The level is not saved here; levelChanged is the only way the program hears of a step.
 */
#include "app/menu_page.h"

#include "game/keyboard.h"
#include "presentation/page_layouts.h"

namespace quorvane::app {

namespace {

namespace at = layout::mainMenu;

constexpr Rgb levelGold{255, 196, 64};
constexpr Rgb levelGrey{170, 176, 200}; // the help's caption grey: the level, not chosen

// Normal, and any value the switch does not name, fall through to the final return, so the line
// always gets a word.
Word levelWord(settings::ComputerLevel level) {
    switch (level) {
    case settings::ComputerLevel::easy:
        return Word::menuLevelEasy;
    case settings::ComputerLevel::hard:
        return Word::menuLevelHard;
    case settings::ComputerLevel::normal:
        break;
    }
    return Word::menuLevelNormal;
}

} // namespace

std::string computerLevelLine(settings::ComputerLevel level, const Words& words) {
    return "◄  " + words(Word::menuComputerLevel, {words[levelWord(level)]}) + "  ►";
}

MenuPage::MenuPage(settings::ComputerLevel level, Callbacks callbacks)
    : callbacks_(std::move(callbacks)), level_(level) {}

void MenuPage::key(const KeyInput& input) {
    // The entry's index in MenuEntry's order; Up and Down stay within 0 and menuEntryCount - 1.
    const int entry = static_cast<int>(selected_);
    switch (input.screenKey) {
    case vk::up:
        if (entry > 0)
            selected_ = static_cast<MenuEntry>(entry - 1);
        break;
    case vk::down:
        if (entry + 1 < menuEntryCount)
            selected_ = static_cast<MenuEntry>(entry + 1);
        break;
    case vk::left:
    case vk::right: {
        if (selected_ != MenuEntry::computer)
            break;
        // The level moves as an integer one step along the enum's order and is kept only from easy
        // to hard: from normal, Left gives easy and levelChanged hears it; from easy, Left falls
        // below easy and the press is dropped with no callback.
        const int level = static_cast<int>(level_) + (input.screenKey == vk::left ? -1 : 1);
        if (level < static_cast<int>(settings::ComputerLevel::easy) ||
            level > static_cast<int>(settings::ComputerLevel::hard))
            break;
        level_ = static_cast<settings::ComputerLevel>(level);
        // Either callback may be empty and is checked before each call, so a menu built without
        // one still moves.
        if (callbacks_.levelChanged)
            callbacks_.levelChanged(level_);
        break;
    }
    case vk::enter:
        if (callbacks_.chosen)
            callbacks_.chosen(selected_);
        break;
    default: // Esc and every other key: nothing, as on the match's menu
        break;
    }
}

void MenuPage::draw(Picture& picture, const OverlayArt& art) const {
    // The background is copied over the whole picture, so nothing from the frame before shows
    // through.
    copyRectangle(picture, 0, 0, picture.width(), picture.height(), art.picture("glavnoe"), 0, 0,
                  CopyMode::replace);
    const int entry = static_cast<int>(selected_);
    drawMasked({art.picture("glavramka"), art.picture("glavramkamaska")}, 0, 0, at::frameWidth,
               at::frameHeight, picture, at::frameLeft, at::frameTop(entry));
    // The level, in its band under the computer's entry: gold while that entry is chosen.
    const std::string line = computerLevelLine(level_, art.words);
    const int width = art.font.width(line);
    const int top = at::levelBandTop + (at::levelBandHeight - art.font.lineHeight()) / 2;
    art.font.draw(picture, at::centreX + 1 - width / 2, top, line,
                  selected_ == MenuEntry::computer ? levelGold : levelGrey);
}

} // namespace quorvane::app
