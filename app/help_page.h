// The help: two pages. The first is the picture of the controls (`help`) with the keys the
// players really have: a control still on its default key stays exactly as drawn, a rebound
// one gets a cap of its own with the new key's name. The second lists every key that does
// something (the players' keys, the pads, Esc, Enter, F10, F11, M, R, the computer), in the
// language chosen. Right or Down turns to the second page, Left or Up back to the first;
// Esc (a pad's Back) leaves. The window's caption on the first page says that → shows all
// keys (caption()), since the picture has no room of its own for it.
#pragma once

#include "app/page.h"
#include "platform/key_bindings.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::app {

class HelpPage : public Page {
  public:
    // A physical key's name as the player reads it ("T", "Keypad +"): keyName for the game.
    using KeyNamer = std::function<std::string(PhysicalKey)>;
    struct Callbacks {
        // Esc: the program shows the page it came from (the menu).
        std::function<void()> back;
    };

    // keys: the players' keys as bound now, read at every drawing (so a rebinding shows at
    // once); it must outlive the page.
    HelpPage(const KeyBindingTable& keys, KeyNamer keyName, Callbacks callbacks);

    void key(const KeyInput& input) override;
    void draw(Picture& picture, const OverlayArt& art) const override;

    // 1: the picture of the controls, 2: every key.
    int page() const { return page_; }
    // Back on the first page (the help is opened anew).
    void showFirstPage() { page_ = 1; }
    // The caption after the game's name, in the words given: where → and ← lead.
    std::optional<std::string> caption(const Words& words) const;

    // The second page's lines, in the words given: the title first, then every key.
    std::vector<std::string> allKeysLines(const Words& words) const;

  private:
    void drawControls(Picture& picture, const OverlayArt& art) const;
    void drawAllKeys(Picture& picture, const OverlayArt& art) const;
    std::string namesOf(const KeyList& keys) const;

    const KeyBindingTable& keys_;
    KeyNamer keyName_;
    Callbacks callbacks_;
    int page_ = 1;
};

// What a key's cap shows for its name: the arrows as arrows, "Keypad +" as "+", a side's
// modifier short ("Right Ctrl": "RCtrl"); the name itself otherwise.
std::string capLabel(std::string_view keyName);

// Text broken at each separator into lines of at most `width` pixels (a piece wider than that
// stands alone on its line); the separator stays between the pieces of a line.
std::vector<std::string> wrapText(const TextFont& font, std::string_view text, int width,
                                  std::string_view separator = " ");

} // namespace quorvane::app
