// An online match written down as a replay of the usual kind, which `quorvane --replay` shows
// and `quorvane-sim --verify` checks: from what the two machines agree on only, so that both
// machines write the same lines (their headers aside) and a guess that a rollback took back
// never reaches the file.
//
// It listens to the match's confirmed frames (ConfirmedFrames) and writes each frame's events
// as they were played, with ReplayWriter: the screen keys as `down` lines, the round clock's
// second, the tick with each player's record as an `input` line when it changes (the screens
// take a record from a living player only, so a dead player's stays as it was), and the random
// draws each event took. Its requests go to a RequestLog, as the recorder's do, for the dump.
// The match begins with Enter on the menu's first entry, as OnlineGame's does; the final dump
// is the match's own state after the last frame written.
#pragma once

#include "game/request_log.h"
#include "net/online_match.h"
#include "replay/replay_recorder.h"

#include <array>
#include <string>

namespace quorvane::net {

class OnlineReplay final : public ConfirmedFrames {
  public:
    // `localPlayer`: the player this machine is, or 0 on a spectator's machine; `hostPlayer`:
    // the player the host is (2 in a rematch with the sides swapped). The header names both as
    // "online host" and "online peer", with "(this machine)" after the local one, or
    // "(watched)" after both on a spectator's.
    OnlineReplay(int localPlayer, ReplaySink& sink,
                 ReplayRecorder::Clock now = ReplayRecorder::wallClock, int hostPlayer = 1);
    OnlineReplay(const OnlineReplay&) = delete;
    OnlineReplay& operator=(const OnlineReplay&) = delete;

    void matchBegins(const FrameNotes& enter) override;
    void frameConfirmed(const FrameNotes& notes, const MatchState& after) override;

    // The match has ended (or the program does): the replay ends with the dump of `confirmed`,
    // the match after the last frame written. A match decided, or left for the menu, ended its
    // replay already.
    void finish(const MatchState& confirmed);

    int frames() const { return frames_; }
    bool recording() const { return writer_.recording(); }

  private:
    // Writes one event; true when the match is over with it.
    bool write(const FrameNotes& notes, std::size_t event, std::size_t& draw, std::size_t& request);
    void finishWith(const MatchState& st);

    int localPlayer_;
    int hostPlayer_;
    ReplayRecorder::Clock now_;
    ReplayWriter writer_;
    RequestLog log_;
    std::array<PlayerCommand, 2> held_{}; // each player's record as the screens hold it
    int frames_ = 0;
    bool over_ = false;
};

} // namespace quorvane::net
