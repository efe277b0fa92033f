// A player's record as a script writes it in an `input P RECORD` line: `-` when nothing is
// held, else the letters of the controls held and the priority, in the order UDLRBV (up, down,
// left, right, bomb, vertical first), each at most once.
#pragma once

#include "rules/player_command.h"

#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

std::string recordText(const PlayerCommand& record);

// The record `text` names; nothing when it is not `-` or letters of UDLRBV in that order.
std::optional<PlayerCommand> parseRecord(std::string_view text);

} // namespace quorvane
