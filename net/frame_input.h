// What one player gives one frame of an online match: the record of its held keys for the
// tick, and the screen keys it pressed (Esc, Enter, F10), which act on the screens of both
// machines. Packed into 16 bits on the wire.
#pragma once

#include "net/protocol.h"
#include "rules/player_command.h"

#include <cstdint>
#include <optional>

namespace quorvane::net {

// The screen keys, as bits of FrameInput::screenKeys. In a frame they act in this order.
enum ScreenKey : std::uint8_t {
    screenEscape = 1,
    screenEnter = 2,
    screenF10 = 4,
};
constexpr std::uint8_t allScreenKeys = screenEscape | screenEnter | screenF10;

struct FrameInput {
    PlayerCommand command;
    std::uint8_t screenKeys = 0; // ScreenKey bits

    bool operator==(const FrameInput&) const = default;
};

// Bits 0 to 5: up, down, left, right, bomb, verticalFirst; bits 6 to 8: Esc, Enter, F10;
// bits 9 to 15 are zero.
InputBits packInput(const FrameInput& input);
// Nothing when a bit above 8 is set.
std::optional<FrameInput> unpackInput(InputBits bits);
// The held record's bits: what a guess of the other player's next input repeats (a screen key
// is pressed once, never held).
constexpr InputBits heldRecordBits = 0x3F;
static_assert(inputBitCount == 9, "the input's nine bits travel");

// The ScreenKey bit of a virtual-key code; 0 for a key that is not a screen key.
std::uint8_t screenKeyOf(std::uint16_t virtualKey);

} // namespace quorvane::net
