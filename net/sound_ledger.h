// Which sounds have been played for the frames a rollback may still change, so that each
// event of the match is heard once: not again when a rollback re-simulates the frame that made
// it, and not lost when the rollback reveals it.
//
// A sound plays when its frame is first simulated, predicted or not, which keeps it in step
// with the picture. A rollback marks the records of the frames it undoes as unclaimed; the
// re-simulation then claims, for each event it makes, an unclaimed record of the same event
// (the same kind, and the same player for a pickup or a death) at most `window` frames away,
// the nearest first. Only an event that finds none is played now. An event of a wrong guess
// that the real inputs do not repeat has been heard and cannot be taken back; its record
// stays unclaimed until it falls out of the window.
#pragma once

#include "net/online_game.h"

#include <vector>

namespace quorvane::net {

class SoundLedger {
  public:
    explicit SoundLedger(int window) : window_(window) {}

    // Frames from `frame` on are about to be simulated again.
    void rewind(int frame);
    // Frame `frame` has been simulated and made `made`; returns the events to play now.
    SoundEvents simulated(int frame, const SoundEvents& made);
    // Frames before `frame` will never be simulated again.
    void confirm(int frame);

    std::size_t records() const { return records_.size(); }

  private:
    struct Record {
        int frame;     // the frame it was played for
        int kind;      // SoundEvent
        int claimedBy; // the frame whose event it stands for now; -1 unclaimed
    };
    int window_;
    std::vector<Record> records_;
};

} // namespace quorvane::net
