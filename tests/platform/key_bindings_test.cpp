// The players' keys by physical key: the defaults, the settings' choices by name, and the
// bindings refused.
#include "platform/key_bindings.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

namespace quorvane::app {
namespace {

using Names = decltype(settings::Settings::keys);

// Builds a player 1 binding target; `p2` does the same for player 2. Player numbers start at 1, as
// `names[player - 1]` below relies on, and constexpr lets them sit in the case tables.
constexpr PlayerControl p1(Control c) {
    return {1, c};
}
constexpr PlayerControl p2(Control c) {
    return {2, c};
}

// A table that has had no settings applied holds only the defaults. Each key is looked up on its
// own. Keys the game keeps for itself, an unbound letter, `SDL_SCANCODE_UNKNOWN` and
// `SDL_NUM_SCANCODES` (one past the last scancode) must all give no control, so `controlOf` has to
// accept an out-of-range scancode.
TEST(KeyBindings, TheDefaultKeys) {
    const KeyBindingTable table;
    const std::pair<SDL_Scancode, std::optional<PlayerControl>> cases[] = {
        {SDL_SCANCODE_T, p1(Control::up)},        {SDL_SCANCODE_G, p1(Control::down)},
        {SDL_SCANCODE_F, p1(Control::left)},      {SDL_SCANCODE_H, p1(Control::right)},
        {SDL_SCANCODE_Q, p1(Control::bomb)},      {SDL_SCANCODE_UP, p2(Control::up)},
        {SDL_SCANCODE_DOWN, p2(Control::down)},   {SDL_SCANCODE_LEFT, p2(Control::left)},
        {SDL_SCANCODE_RIGHT, p2(Control::right)}, {SDL_SCANCODE_KP_PLUS, p2(Control::bomb)},
        {SDL_SCANCODE_EQUALS, p2(Control::bomb)}, // the main row's = as well
        {SDL_SCANCODE_RETURN, std::nullopt},      {SDL_SCANCODE_ESCAPE, std::nullopt},
        {SDL_SCANCODE_M, std::nullopt},           {SDL_SCANCODE_A, std::nullopt},
        {SDL_SCANCODE_UNKNOWN, std::nullopt},     {SDL_NUM_SCANCODES, std::nullopt},
    };
    // The key's SDL name in the failure message shows which row failed.
    for (const auto& [key, control] : cases)
        EXPECT_EQ(table.controlOf(key), control) << SDL_GetScancodeName(key);
}

// Settings' choices: which bindings are taken, and the lines for the refused ones.
struct Case {
    // Printed by SCOPED_TRACE, so a failure names its case.
    const char* name;
    // Each entry holds a 1-based player, a control, and the key names the settings give for it, in
    // the order given.
    std::vector<std::tuple<int, Control, std::vector<std::string>>> given;
    // A key and what it must be bound to after `apply`; nullopt means bound to nothing, as for a
    // default that was replaced.
    std::vector<std::pair<SDL_Scancode, std::optional<PlayerControl>>> expect;
    // Matched with `find`, so each expected text need only appear inside the real line, while the
    // number of lines must match exactly.
    std::vector<std::string> lines; // each a part of one line, in order
};

// In "the game's own keys" the expected lines run by player and then by control, not in the order
// given. In the last case, player 2's left = J loses to player 1's down, which takes J first. So
// player 2 keeps Left, and player 1's up = Left is then refused too, leaving T. That second
// refusal is expected after the one that caused it.
TEST(KeyBindings, TheSettingsChooseKeysByName) {
    const Case cases[] = {
        {"a letter in place of another",
         {{1, Control::up, {"Y"}}},
         {{SDL_SCANCODE_Y, p1(Control::up)}, {SDL_SCANCODE_T, std::nullopt}},
         {}},
        {"names in any case, keys with two words",
         {{2, Control::bomb, {"keypad +", "Right Ctrl"}}, {1, Control::bomb, {"left ctrl"}}},
         {{SDL_SCANCODE_KP_PLUS, p2(Control::bomb)},
          {SDL_SCANCODE_RCTRL, p2(Control::bomb)},
          {SDL_SCANCODE_EQUALS, std::nullopt},
          {SDL_SCANCODE_LCTRL, p1(Control::bomb)},
          {SDL_SCANCODE_Q, std::nullopt}},
         {}},
        {"two players swap keys",
         {{1, Control::up, {"Left"}}, {2, Control::left, {"T"}}},
         {{SDL_SCANCODE_LEFT, p1(Control::up)}, {SDL_SCANCODE_T, p2(Control::left)}},
         {}},
        {"player 2 may keep the arrows",
         {{2, Control::up, {"Up"}}},
         {{SDL_SCANCODE_UP, p2(Control::up)}},
         {}},
        {"an unknown name",
         {{1, Control::up, {"Tee"}}},
         {{SDL_SCANCODE_T, p1(Control::up)}},
         {"keys.player1.up = \"Tee\": no key has that name; player 1 keeps T for up"}},
        {"the game's own keys",
         {{1, Control::bomb, {"Return"}},
          {2, Control::bomb, {"Escape"}},
          {1, Control::left, {"F10"}},
          {2, Control::up, {"F11"}},
          {2, Control::down, {"M"}},
          {1, Control::right, {"Keypad Enter"}}},
         {{SDL_SCANCODE_RETURN, std::nullopt},
          {SDL_SCANCODE_ESCAPE, std::nullopt},
          {SDL_SCANCODE_Q, p1(Control::bomb)},
          {SDL_SCANCODE_KP_PLUS, p2(Control::bomb)},
          {SDL_SCANCODE_M, std::nullopt},
          {SDL_SCANCODE_F11, std::nullopt}},
         {"keys.player1.left = \"F10\": that key is the game's own (F10 leaves a paused battle)",
          "keys.player1.right = \"Keypad Enter\": that key is the game's own (Enter chooses)",
          "keys.player1.bomb = \"Return\": that key is the game's own (Enter chooses); player 1 "
          "keeps Q for bomb",
          "keys.player2.up = \"F11\": that key is the game's own (F11 toggles fullscreen)",
          "keys.player2.down = \"M\": that key is the game's own (M mutes the sound)",
          "keys.player2.bomb = \"Escape\": that key is the game's own (Esc pauses); player 2 "
          "keeps Keypad + and = for bomb"}},
        {"the menu's Up and Down are not player 1's",
         {{1, Control::up, {"Up"}}, {1, Control::down, {"F", "Down"}}},
         {{SDL_SCANCODE_UP, p2(Control::up)}, {SDL_SCANCODE_G, p1(Control::down)}},
         {"keys.player1.up = \"Up\": that key is the game's own (Up and Down choose on the menu)",
          "keys.player1.down = \"Down\""}},
        {"another player's key",
         {{2, Control::bomb, {"T"}}},
         {{SDL_SCANCODE_T, p1(Control::up)}, {SDL_SCANCODE_KP_PLUS, p2(Control::bomb)}},
         {"keys.player2.bomb = \"T\": that key is player 1's up; player 2 keeps Keypad + and = "
          "for bomb"}},
        {"the player's own other key",
         {{1, Control::down, {"T"}}},
         {{SDL_SCANCODE_T, p1(Control::up)}, {SDL_SCANCODE_G, p1(Control::down)}},
         {"keys.player1.down = \"T\": that key is player 1's up; player 1 keeps G for down"}},
        {"two chosen alike: the first stays",
         {{1, Control::bomb, {"Space"}}, {2, Control::bomb, {"Space"}}},
         {{SDL_SCANCODE_SPACE, p1(Control::bomb)}, {SDL_SCANCODE_KP_PLUS, p2(Control::bomb)}},
         {"keys.player2.bomb = \"Space\": that key is player 1's bomb"}},
        {"a refusal that brings a default back into a clash",
         {{1, Control::up, {"Left"}}, {1, Control::down, {"J"}}, {2, Control::left, {"J"}}},
         {{SDL_SCANCODE_LEFT, p2(Control::left)},
          {SDL_SCANCODE_T, p1(Control::up)},
          {SDL_SCANCODE_J, p1(Control::down)}},
         {"keys.player2.left = \"J\": that key is player 1's down",
          "keys.player1.up = \"Left\": that key is player 2's left; player 1 keeps T for up"}},
    };
    // Each case builds its own names and table, so no binding carries over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Value-initialised: every control starts with no names, which leaves its default in
        // place.
        Names names{};
        // The control enum value doubles as the index within a player's row.
        for (const auto& [player, control, keys] : c.given)
            names[player - 1][static_cast<int>(control)] = keys;
        KeyBindingTable table;
        // `apply` returns one line for each refused binding; the expectations below read the table
        // after all of them.
        const std::vector<std::string> lines = table.apply(names);
        for (const auto& [key, control] : c.expect)
            EXPECT_EQ(table.controlOf(key), control) << SDL_GetScancodeName(key);
        // ASSERT rather than EXPECT, so the index loop below never reads past either vector.
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_NE(lines[i].find(c.lines[i]), std::string::npos) << lines[i];
        // Every key stands for one control at most, and every control has a key.
        for (int p = 1; p <= 2; ++p)
            for (Control control : allControls)
                for (SDL_Scancode key : table.keysOf(p, control))
                    EXPECT_EQ(table.controlOf(key), (PlayerControl{p, control}));
    }
}

// One key for one control, as the options' rebinding asks: the settings' rules, and why a key
// is refused.
TEST(KeyBindings, OneKeyForOneControlIsCheckedByTheSettingsRules) {
    // This test uses a single table, so every case below sees the same bindings.
    KeyBindingTable table;
    Names names{};
    // Moving player 1's bomb to Left Ctrl frees Q and takes Left Ctrl, which the Q and LCTRL cases
    // below depend on.
    names[0][static_cast<int>(Control::bomb)] = {"Left Ctrl"};
    // No refusal lines, so the table holds exactly this choice on top of the defaults.
    ASSERT_TRUE(table.apply(names).empty());
    // The owner is given only for `taken`, where it names the control already holding the key.
    const auto refused = [](KeyRefusal why, std::optional<PlayerControl> owner = std::nullopt) {
        return std::optional<RefusedKey>{RefusedKey{why, owner}};
    };
    // One rebinding request: the key wanted, the control it is wanted for, and the refusal
    // expected.
    const struct {
        SDL_Scancode key;
        PlayerControl control;
        // nullopt means the key may be bound; a control asking for its own key is no refusal.
        std::optional<RefusedKey> expect;
    } cases[] = {
        {SDL_SCANCODE_Y, p1(Control::up), std::nullopt},
        {SDL_SCANCODE_T, p1(Control::up), std::nullopt}, // its own key already
        {SDL_SCANCODE_KP_8, p2(Control::up), std::nullopt},
        {SDL_SCANCODE_UP, p2(Control::up), std::nullopt},
        {SDL_SCANCODE_ESCAPE, p1(Control::left), refused(KeyRefusal::pauses)},
        {SDL_SCANCODE_RETURN, p2(Control::bomb), refused(KeyRefusal::chooses)},
        {SDL_SCANCODE_KP_ENTER, p2(Control::bomb), refused(KeyRefusal::chooses)},
        {SDL_SCANCODE_F10, p1(Control::right), refused(KeyRefusal::leavesPause)},
        {SDL_SCANCODE_F11, p2(Control::left), refused(KeyRefusal::fullscreen)},
        {SDL_SCANCODE_M, p2(Control::down), refused(KeyRefusal::mutes)},
        {SDL_SCANCODE_UP, p1(Control::bomb), refused(KeyRefusal::menuUpDown)},
        {SDL_SCANCODE_DOWN, p1(Control::down), refused(KeyRefusal::menuUpDown)},
        {SDL_SCANCODE_G, p1(Control::up), refused(KeyRefusal::taken, p1(Control::down))},
        {SDL_SCANCODE_LEFT, p1(Control::up), refused(KeyRefusal::taken, p2(Control::left))},
        {SDL_SCANCODE_EQUALS, p2(Control::up), refused(KeyRefusal::taken, p2(Control::bomb))},
        {SDL_SCANCODE_LCTRL, p2(Control::bomb), refused(KeyRefusal::taken, p1(Control::bomb))},
        {SDL_SCANCODE_Q, p2(Control::bomb), std::nullopt}, // no longer player 1's
    };
    // `refusalOf` is only asked here; nothing is bound, so the table stays the same from case to
    // case.
    for (const auto& c : cases)
        EXPECT_EQ(table.refusalOf(c.key, c.control), c.expect) << SDL_GetScancodeName(c.key);

    // A key SDL gives no name of its own could not be kept in the settings.
    int unnamed = 0;
    // Starts at 1 to pass over `SDL_SCANCODE_UNKNOWN`, which is 0.
    for (int code = 1; code < SDL_NUM_SCANCODES; ++code) {
        const auto key = static_cast<SDL_Scancode>(code);
        // SDL gives an empty string for a scancode it has no name for.
        const char* name = SDL_GetScancodeName(key);
        // Reserved keys are skipped because they are refused for their own reason. A key is
        // skipped when its name leads back to that same key, since it can be stored. What remains
        // has no name, or a name that SDL maps to a different key.
        if (KeyBindingTable::reserved(key, 2) || (*name && SDL_GetScancodeFromName(name) == key))
            continue;
        ++unnamed;
        // Every such key must be refused as unnamed, whatever else is true of it.
        EXPECT_EQ(table.refusalOf(key, p2(Control::up)), refused(KeyRefusal::unnamed)) << code;
    }
    // Without this, a loop that found no unnamed keys would pass without checking anything.
    EXPECT_GT(unnamed, 0);
    // Player 2's default bomb keys joined with ", ", Keypad + first, giving "Keypad +, =".
    EXPECT_EQ(KeyBindingTable::keyNames(table.keysOf(2, Control::bomb)), "Keypad +, =");
}

} // namespace
} // namespace quorvane::app
