/*
 * Keeps each player's controls as lists of SDL scancodes, starting from built-in defaults,
 * together with a lookup from scancode to the control it drives. apply turns the settings' key
 * names into scancodes, refuses names that are unknown or reserved, then settles keys shared
 * between controls again and again until none is left, and finally rebuilds the lookup that
 * controlOf reads for each key press. refusalOf checks one key against the same rules. Every
 * change to keys_ must be followed by rebuildLookup, or controlOf answers from the old bindings.
 */
#include "platform/key_bindings.h"

#include "platform/keymap.h"

#include <SDL_keyboard.h>

#include <algorithm>

namespace quorvane::app {

namespace {

// Rank in the settings' order: all of player 1's controls before any of player 2's, each player's
// in control order; the lower rank wins a clash.
constexpr int order(int player, int control) {
    return (player - 1) * controlCount + control;
}

// Joins keys as prose for the refusal messages, three as "A, B and C" and two as "A and B";
// keyNames below uses only commas.
std::string namesOf(const KeyList& keys) {
    std::string text;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0)
            text += i + 1 == keys.size() ? " and " : ", ";
        text += keyName(keys[i]);
    }
    return text;
}

// The settings entry a refusal names: "keys.player", the player's number, a dot and the control's
// settings name.
std::string entryName(int player, int control) {
    return "keys.player" + std::to_string(player) + "." +
           std::string(settings::controlNames[control]);
}

std::string controlName(int player, int control) {
    return "player " + std::to_string(player) + "'s " +
           std::string(settings::controlNames[control]);
}

// What the game's own key does, for the message that refuses it.
std::string ownUse(SDL_Scancode key, int player) {
    // Only called for keys reserved already refuses, so the fallback to the mute text is reached
    // by M.
    switch (KeyBindingTable::reservedUse(key, player).value_or(KeyRefusal::mutes)) {
    case KeyRefusal::pauses:
        return "Esc pauses";
    case KeyRefusal::chooses:
        return "Enter chooses";
    case KeyRefusal::leavesPause:
        return "F10 leaves a paused battle";
    case KeyRefusal::menuUpDown:
        return "Up and Down choose on the menu";
    case KeyRefusal::fullscreen:
        return "F11 toggles fullscreen";
    default:
        return "M mutes the sound";
    }
}

} // namespace

std::string keyName(SDL_Scancode key) {
    const char* name = SDL_GetScancodeName(key);
    // A key SDL cannot name gets "key " and its number, so a message still says which key.
    return name && *name ? name : "key " + std::to_string(static_cast<int>(key));
}

KeyList KeyBindingTable::defaultKeys(int player, Control control) {
    static const std::array<std::array<KeyList, controlCount>, 2> defaults{{
        {{{SDL_SCANCODE_T},
          {SDL_SCANCODE_G},
          {SDL_SCANCODE_F},
          {SDL_SCANCODE_H},
          {SDL_SCANCODE_Q}}},
        {{{SDL_SCANCODE_UP},
          {SDL_SCANCODE_DOWN},
          {SDL_SCANCODE_LEFT},
          {SDL_SCANCODE_RIGHT},
          {SDL_SCANCODE_KP_PLUS, SDL_SCANCODE_EQUALS}}},
    }};
    // player must be 1 or 2.
    return defaults[player - 1][static_cast<int>(control)];
}

std::optional<KeyRefusal> KeyBindingTable::reservedUse(SDL_Scancode key, int player) {
    // Checked by virtual key, so Return and the keypad's Enter, which share one, are refused
    // together.
    switch (virtualKeyOf(key)) {
    case vk::escape:
        return KeyRefusal::pauses;
    case vk::enter:
        return KeyRefusal::chooses;
    case vk::f10:
        return KeyRefusal::leavesPause;
    default:
        break;
    }
    if (key == SDL_SCANCODE_F11)
        return KeyRefusal::fullscreen;
    if (key == SDL_SCANCODE_M)
        return KeyRefusal::mutes;
    // Up and Down are reserved for player 1 only, because player 2's defaults walk on them.
    if (player == 1 && (key == SDL_SCANCODE_UP || key == SDL_SCANCODE_DOWN))
        return KeyRefusal::menuUpDown;
    return std::nullopt;
}

std::string KeyBindingTable::keyNames(const KeyList& keys) {
    std::string text;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += keyName(keys[i]);
    }
    return text;
}

std::optional<RefusedKey> KeyBindingTable::refusalOf(SDL_Scancode key,
                                                     PlayerControl control) const {
    if (const std::optional<KeyRefusal> use = reservedUse(key, control.player))
        return RefusedKey{*use, std::nullopt};
    // The name must lead back to the same key, since the settings keep keys by name; a key with no
    // name, or one sharing its name with another key, could not be kept.
    const char* name =
        key > SDL_SCANCODE_UNKNOWN && key < SDL_NUM_SCANCODES ? SDL_GetScancodeName(key) : nullptr;
    if (!name || !*name || SDL_GetScancodeFromName(name) != key)
        return RefusedKey{KeyRefusal::unnamed, std::nullopt};
    // A key that is already this control's passes, so keeping the current binding is never
    // refused.
    if (const std::optional<PlayerControl> owner = controlOf(key); owner && *owner != control)
        return RefusedKey{KeyRefusal::taken, owner};
    return std::nullopt;
}

KeyBindingTable::KeyBindingTable() {
    for (int p = 1; p <= 2; ++p)
        for (int c = 0; c < controlCount; ++c)
            keys_[p - 1][c] = defaultKeys(p, allControls[c]);
    rebuildLookup();
}

std::vector<std::string> KeyBindingTable::apply(const decltype(settings::Settings::keys)& names) {
    std::vector<std::string> lines;
    // Per control, the settings' own key list once it passes the name checks; empty means the
    // default.
    std::array<std::array<std::optional<KeyList>, controlCount>, 2> chosen{};
    const auto refuse = [&](int p, int c, const std::string& given, const std::string& why) {
        lines.push_back(entryName(p, c) + " = \"" + given + "\": " + why + "; player " +
                        std::to_string(p) + " keeps " + namesOf(defaultKeys(p, allControls[c])) +
                        " for " + std::string(settings::controlNames[c]));
        // Clearing the choice returns the control to its defaults, which is how the clash loop
        // settles each clash.
        chosen[p - 1][c].reset();
    };

    // Each name to its key.
    for (int p = 1; p <= 2; ++p) {
        for (int c = 0; c < controlCount; ++c) {
            const std::vector<std::string>& given = names[p - 1][c];
            // No names given: the control keeps its default and is never refused.
            if (given.empty())
                continue;
            KeyList keys;
            bool good = true;
            // One bad name refuses the control's whole list, not just that key.
            for (const std::string& name : given) {
                const SDL_Scancode key = SDL_GetScancodeFromName(name.c_str());
                if (key == SDL_SCANCODE_UNKNOWN) {
                    refuse(p, c, name, "no key has that name");
                    good = false;
                    break;
                }
                if (reserved(key, p)) {
                    refuse(p, c, name, "that key is the game's own (" + ownUse(key, p) + ")");
                    good = false;
                    break;
                }
                // A key named twice in one list is kept once.
                if (std::find(keys.begin(), keys.end(), key) == keys.end())
                    keys.push_back(key);
            }
            if (good)
                chosen[p - 1][c] = std::move(keys);
        }
    }

    // Then the clashes, until none is left: each refusal gives a control its default keys
    // back, which may clash anew.
    const auto effective = [&](int p, int c) {
        return chosen[p - 1][c] ? *chosen[p - 1][c] : defaultKeys(p, allControls[c]);
    };
    // Each pass stops at the first clash and starts over, since a refusal changes one control's
    // effective keys. Only chosen controls are judged, against every other control, chosen or
    // default, so a default never loses to a choice. Each refusal clears one choice, so the passes
    // end once no choice is left to clear.
    for (bool clash = true; clash;) {
        clash = false;
        for (int p = 1; p <= 2 && !clash; ++p) {
            for (int c = 0; c < controlCount && !clash; ++c) {
                if (!chosen[p - 1][c])
                    continue;
                for (int q = 1; q <= 2 && !clash; ++q) {
                    for (int d = 0; d < controlCount && !clash; ++d) {
                        if (q == p && d == c)
                            continue;
                        const KeyList mine = effective(p, c);
                        const KeyList theirs = effective(q, d);
                        const auto shared = std::find_first_of(mine.begin(), mine.end(),
                                                               theirs.begin(), theirs.end());
                        if (shared == mine.end())
                            continue;
                        // With player 2's bomb set to player 1's default up key, mine is the
                        // choice and theirs a default, so the else branch refuses player 2's bomb,
                        // which falls back to its defaults. When both are chosen, the one with the
                        // higher order loses.
                        clash = true;
                        const std::string key = keyName(*shared);
                        // Of two bindings the settings chose, the later one goes.
                        if (chosen[q - 1][d] && order(q, d) > order(p, c))
                            refuse(q, d, key, "that key is " + controlName(p, c));
                        else
                            refuse(p, c, key, "that key is " + controlName(q, d));
                    }
                }
            }
        }
    }

    // keys_ is replaced only here, after every refusal is settled.
    for (int p = 1; p <= 2; ++p)
        for (int c = 0; c < controlCount; ++c)
            keys_[p - 1][c] = effective(p, c);
    rebuildLookup();
    return lines;
}

std::optional<PlayerControl> KeyBindingTable::controlOf(SDL_Scancode key) const {
    // Scancodes out of range, negative ones included, map to no control.
    if (key < 0 || key >= SDL_NUM_SCANCODES)
        return std::nullopt;
    return lookup_[key];
}

void KeyBindingTable::rebuildLookup() {
    // Cleared first so keys dropped from a binding stop mapping. A key in two lists would map to
    // the later one, but after apply no key is shared.
    lookup_.fill(std::nullopt);
    for (int p = 1; p <= 2; ++p)
        for (int c = 0; c < controlCount; ++c)
            for (SDL_Scancode key : keys_[p - 1][c])
                lookup_[key] = PlayerControl{p, allControls[c]};
}

} // namespace quorvane::app
