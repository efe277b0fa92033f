/*
 * Packs one frame's input into the wire's bits and back, and gives each screen key's code its bit.
 */
#include "net/frame_input.h"

#include "game/keyboard.h"

namespace quorvane::net {

InputBits packInput(const FrameInput& input) {
    const PlayerCommand& c = input.command;
    unsigned bits = (c.up ? 1u : 0u) | (c.down ? 2u : 0u) | (c.left ? 4u : 0u) |
                    (c.right ? 8u : 0u) | (c.bomb ? 16u : 0u) | (c.verticalFirst ? 32u : 0u);
    // Masking before the shift keeps stray screenKeys bits from reaching bit 9; up, bomb and Enter
    // pack as 1|16|(2<<6) = 145.
    bits |= static_cast<unsigned>(input.screenKeys & allScreenKeys) << 6;
    return static_cast<InputBits>(bits);
}

std::optional<FrameInput> unpackInput(InputBits bits) {
    // A bit outside inputBitsMask refuses the whole input instead of being dropped.
    if ((bits & ~inputBitsMask) != 0)
        return std::nullopt;
    FrameInput input;
    input.command.up = bits & 1u;
    input.command.down = bits & 2u;
    input.command.left = bits & 4u;
    input.command.right = bits & 8u;
    input.command.bomb = bits & 16u;
    input.command.verticalFirst = bits & 32u;
    input.screenKeys = static_cast<std::uint8_t>((bits >> 6) & allScreenKeys);
    return input;
}

std::uint8_t screenKeyOf(std::uint16_t virtualKey) {
    switch (virtualKey) {
    case vk::escape:
        return screenEscape;
    case vk::enter:
        return screenEnter;
    case vk::f10:
        return screenF10;
    default:
        return 0;
    }
}

} // namespace quorvane::net
