// An online match written down as a replay of the usual kind, which `quorvane --replay` shows
// and `quorvane-sim --verify` checks: from what the two machines agree on only, the match's
// seed and the confirmed inputs, so that both machines write the same lines (their headers
// aside) and a guess that a rollback took back never reaches the file.
//
// The confirmed frames are played again on screens of the replay's own, behind a
// ReplayRecorder, in the order OnlineGame::step plays a frame (playFrame): the screen keys (player
// 1's, then player 2's, each in the order Esc, Enter, F10) as the screens' key presses, then the
// round clock's second when its 1000 ms are full, then the tick, each player's record held by
// the keyboard at once (the players are PlayerSources, as the computer is) and written as an
// `input` line when it changes. The random source is the match's own MatchRandom from the seed;
// frame 0 is preceded by Enter on the menu's first entry, as in OnlineGame's constructor.
#pragma once

#include "game/no_output.h"
#include "game/screens.h"
#include "net/frame_input.h"
#include "net/online_game.h"
#include "net/rollback_session.h"
#include "replay/replay_recorder.h"
#include "rules/match_random.h"

#include <cstdint>
#include <string>

namespace quorvane::net {

class OnlineReplay {
  public:
    // `localPlayer`: 1 on the host, 2 on the machine that joined; the header names it.
    OnlineReplay(std::uint64_t seed, int localPlayer, ReplaySink& sink,
                 ReplayRecorder::Clock now = ReplayRecorder::wallClock);
    OnlineReplay(const OnlineReplay&) = delete;
    OnlineReplay& operator=(const OnlineReplay&) = delete;

    // Plays and writes the frames `session` has confirmed since the last call.
    void catchUp(const RollbackSession& session);
    // Plays and writes the next frame with both players' inputs.
    void play(const FrameInput& player1, const FrameInput& player2);
    // The match has ended (or the program does): the replay ends with its final dump. A match
    // decided, or left for the menu, ended its replay already.
    void finish() { recorder_.finish(); }

    int frames() const { return frames_; }
    // The replay's match after the frames played: the confirmed state's.
    const MatchState& state() const { return screens_.st; }

  private:
    class Player final : public PlayerSource {
      public:
        explicit Player(std::string kind) : kind_(std::move(kind)) {}
        PlayerCommand command(const MatchState&, int) override { return next; }
        std::string_view kind() const override { return kind_; }
        PlayerCommand next;

      private:
        std::string kind_;
    };
    // The screens' outputs: the timers followed as OnlineGame follows them, nothing drawn or
    // heard.
    class TimersOnly final : public NoOutput {
      public:
        void switchTimer(TimerId timer, bool on) override { timers.switchTimer(timer, on); }
        FrameTimers timers;
    };

    MatchRandom random_;
    TimersOnly outputs_;
    ReplayRecorder recorder_;
    Screens screens_;
    Player player1_, player2_;
    int frames_ = 0;
};

} // namespace quorvane::net
