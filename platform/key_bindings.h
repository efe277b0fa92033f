// The players' keys as physical keys (SDL scancodes): the defaults, the settings' own choices by
// key name, and which player's control a key press stands for.
//
// Player 1 plays on T G F H and Q, player 2 on the arrows with the keypad's plus or the main
// row's = for the bomb. The settings may give any control other keys, by the names SDL gives
// them ("T", "Keypad +", "Right Ctrl"). A binding is refused, with one line for standard error,
// and the control keeps its default keys, when a name is unknown or a key is
//   - one of the game's own: Esc, Enter (either), F10, F11 (fullscreen) or M (mute);
//   - for player 1, Up or Down, which choose on the menu (player 2 walks on them by default);
//   - already another control's, of either player. When two of the settings' own bindings
//     clash, the one given first (player 1 before player 2, in the order up, down, left,
//     right, bomb) stays.
#pragma once

#include "game/keyboard.h"
#include "settings/settings.h"

#include <SDL_scancode.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::app {

struct PlayerControl {
    int player; // 1 or 2
    Control control;
    bool operator==(const PlayerControl&) const = default;
};

using KeyList = std::vector<SDL_Scancode>;

// A key's name as SDL gives it and the settings take it ("T", "Keypad +", "Right Ctrl").
std::string keyName(SDL_Scancode key);
// Why a key cannot be a control's.
enum class KeyRefusal {
    pauses,      // Esc
    chooses,     // Enter, either
    leavesPause, // F10
    fullscreen,  // F11
    mutes,       // M
    menuUpDown,  // Up or Down, for player 1
    taken,       // another control's, of either player
    unnamed,     // a key without a name of its own, so the settings could not keep it
};

// A key refused for a control: why, and whose it is when another control has it.
struct RefusedKey {
    KeyRefusal why;
    std::optional<PlayerControl> owner;
    bool operator==(const RefusedKey&) const = default;
};

class KeyBindingTable {
  public:
    // The default keys.
    KeyBindingTable();

    // The keys named in the settings (keys[player - 1][control], in the order of
    // settings::controlNames); an empty list keeps the default. Returns the lines to show on
    // standard error, one per refused binding.
    std::vector<std::string> apply(const decltype(settings::Settings::keys)& names);

    // The player's control a physical key stands for, if any.
    std::optional<PlayerControl> controlOf(SDL_Scancode key) const;
    // The keys of a player's control.
    const KeyList& keysOf(int player, Control control) const {
        return keys_[player - 1][static_cast<int>(control)];
    }

    // Whether the key may be the one key of a player's control, by the rules the settings'
    // bindings follow (above): nothing when it may (also when it is that control's already),
    // else why not. A key that SDL names ambiguously or not at all is refused too, since the
    // settings keep keys by name.
    std::optional<RefusedKey> refusalOf(SDL_Scancode key, PlayerControl control) const;

    static KeyList defaultKeys(int player, Control control);
    // True when the key is one of the game's own, never a player's (for player 1 also the
    // menu's Up and Down).
    static bool reserved(SDL_Scancode key, int player) {
        return reservedUse(key, player).has_value();
    }
    // What the game's own key does, or nothing for a key the players may have.
    static std::optional<KeyRefusal> reservedUse(SDL_Scancode key, int player);
    // The names of the keys, joined with ", " (the options' rows show them).
    static std::string keyNames(const KeyList& keys);

  private:
    void rebuildLookup();

    std::array<std::array<KeyList, controlCount>, 2> keys_{};
    std::array<std::optional<PlayerControl>, SDL_NUM_SCANCODES> lookup_{};
};

} // namespace quorvane::app
