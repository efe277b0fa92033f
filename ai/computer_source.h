// The computer player as one more source of a player's input records for the screens.
#pragma once

#include "ai/computer_player.h"
#include "game/screens.h"

namespace quorvane::ai {

class ComputerSource final : public PlayerSource {
  public:
    ComputerSource(int player, Level level, std::uint64_t seed) : player_(player, level, seed) {}
    PlayerCommand command(const MatchState& state, int) override { return player_.decide(state); }
    std::string_view kind() const override { return "computer"; }
    Level level() const { return player_.level(); }

  private:
    ComputerPlayer player_;
};

} // namespace quorvane::ai
