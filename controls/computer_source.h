// The computer player as one more source of a player's input records for the screens.
#pragma once

#include "ai/computer_player.h"
#include "game/screens.h"

namespace quorvane {

class ComputerSource final : public PlayerSource {
  public:
    ComputerSource(int player, ai::Level level, std::uint64_t seed)
        : player_(player, level, seed) {}
    PlayerCommand command(const MatchState& state, int) override { return player_.decide(state); }
    // The replay's header names the level too: "computer hard".
    std::string_view kind() const override {
        switch (level()) {
        case ai::Level::easy:
            return "computer easy";
        case ai::Level::normal:
            return "computer normal";
        case ai::Level::hard:
            break;
        }
        return "computer hard";
    }
    ai::Level level() const { return player_.level(); }

  private:
    ai::ComputerPlayer player_;
};

} // namespace quorvane
