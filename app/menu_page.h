// The main menu: every way on from the game's first screen, one entry under another on the
// picture `glavnoe` (presentation/page_layouts.h says where), the chosen one in a frame.
// Up and Down move between the entries and stop at the first and the last; Enter takes the
// entry; Left and Right on the computer's entry change its level; Esc does nothing, as on the
// match's own menu. A pad's d-pad and Start send the same keys.
#pragma once

#include "app/page.h"
#include "settings/settings.h"

#include <functional>

namespace quorvane::app {

enum class MenuEntry { twoPlayers, computer, online, replays, options, help, exit };
inline constexpr int menuEntryCount = 7;

class MenuPage : public Page {
  public:
    // What the menu asks of the program.
    struct Callbacks {
        // Enter on an entry: the program goes there (a match, the options, the end, ...).
        std::function<void(MenuEntry)> chosen;
        // Left or Right on the computer's entry: the level shown now, for the program to keep
        // (and save). Not called when the level is already at that end.
        std::function<void(settings::ComputerLevel)> levelChanged;
    };

    MenuPage(settings::ComputerLevel level, Callbacks callbacks);

    void key(const KeyInput& input) override;
    void draw(Picture& picture, const OverlayArt& art) const override;

    MenuEntry selected() const { return selected_; }
    // The entry framed when the menu is shown again (the program's choice, e.g. after help).
    void select(MenuEntry entry) { selected_ = entry; }
    settings::ComputerLevel level() const { return level_; }
    // The level as the program has it (e.g. changed on the options screen).
    void setLevel(settings::ComputerLevel level) { level_ = level; }

  private:
    Callbacks callbacks_;
    settings::ComputerLevel level_;
    MenuEntry selected_ = MenuEntry::twoPlayers;
};

// The line under the computer's entry: "◄  level: normal  ►" in the words given.
std::string computerLevelLine(settings::ComputerLevel level, const Words& words);

} // namespace quorvane::app
