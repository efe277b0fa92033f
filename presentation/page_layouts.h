// Where things stand on the main menu's picture (`glavnoe`) and on the help picture (`help`):
// tools/make_pictures draws them there, and the app's pages draw over them (the frame on the
// chosen entry, the computer's level, a rebound key's cap). One place for both, so that the
// pictures and the pages cannot drift apart.
#pragma once

namespace quorvane::layout {

// The main menu: seven entries of grey capitals (DejaVu Sans 20), centred on centreX, one
// under the other; the computer's entry is followed by a band where its level is written.
namespace mainMenu {
inline constexpr int entryCount = 7;
inline constexpr int centreX = 151;
// The first row of an entry's capitals; a descender reaches capitalRows + 3 rows lower still.
inline constexpr int firstEntryTop = 102;
inline constexpr int entryPitch = 26;
inline constexpr int capitalRows = 15;
inline constexpr int computerEntry = 1;
inline constexpr int levelBandHeight = 16;
constexpr int entryTop(int entry) {
    return firstEntryTop + entryPitch * entry + (entry > computerEntry ? levelBandHeight : 0);
}
// The band under the computer's entry: [levelBandTop, levelBandTop + levelBandHeight).
inline constexpr int levelBandTop = entryTop(computerEntry + 1) - levelBandHeight - 5;
// The frame round the chosen entry (`glavramka` and its mask `glavramkamaska`).
inline constexpr int frameWidth = 146;
inline constexpr int frameHeight = 26;
inline constexpr int frameLeft = centreX - frameWidth / 2;
constexpr int frameTop(int entry) {
    return entryTop(entry) - 5;
}
// The arena strip (48 rows) and the credits line below the entries.
inline constexpr int stripTop = 298;
inline constexpr int creditsTop = 349;
} // namespace mainMenu

// The help picture's key caps: square, white-edged, on the header's navy.
namespace helpKeys {
inline constexpr int cap = 19;
inline constexpr int gap = 2;
inline constexpr int runTop = 182;
inline constexpr int bombTop = 256;
// The left column of each player's group of caps (three caps and two gaps wide).
inline constexpr int player1Left = 10;
inline constexpr int player2Left = 304 - 10 - 3 * cap - 2 * gap;
struct CapPlace {
    int x;
    int y;
};
// A control's cap (0 up, 1 down, 2 left, 3 right, 4 bomb, as settings::controlNames) for
// player 1 or 2: up above down, left and right beside down; the bomb alone below.
constexpr CapPlace capOf(int player, int control) {
    const int left = player == 1 ? player1Left : player2Left;
    switch (control) {
    case 0:
        return {left + cap + gap, runTop};
    case 1:
        return {left + cap + gap, runTop + cap + gap};
    case 2:
        return {left, runTop + cap + gap};
    case 3:
        return {left + 2 * (cap + gap), runTop + cap + gap};
    default:
        return {left + cap + gap, bombTop};
    }
}
} // namespace helpKeys

} // namespace quorvane::layout
