/*
 * Remembers which sounds have already been played for which frames, so that frames played again
 * after a rollback do not play the same sounds twice. simulated matches each sound a frame made
 * against the nearest unclaimed record of that kind within window_ frames, and plays only the
 * unmatched ones. rewind frees the claims of frames about to be played again, and confirm drops
 * the records that no later frame can match.
 */
#include "net/sound_ledger.h"

#include <algorithm>
#include <cstdlib>

namespace quorvane::net {

void SoundLedger::rewind(int frame) {
    for (Record& r : records_)
        if (r.claimedBy >= frame)
            r.claimedBy = -1;
}

SoundEvents SoundLedger::simulated(int frame, const SoundEvents& made) {
    SoundEvents play{};
    for (int kind = 0; kind < soundEventKinds; ++kind) {
        for (int n = 0; n < made[static_cast<std::size_t>(kind)]; ++n) {
            Record* best = nullptr;
            for (Record& r : records_) {
                if (r.kind != kind || r.claimedBy != -1 || std::abs(r.frame - frame) > window_)
                    continue;
                if (best == nullptr || std::abs(r.frame - frame) < std::abs(best->frame - frame))
                    best = &r;
            }
            if (best != nullptr) {
                best->claimedBy = frame;
            } else {
                records_.push_back(Record{frame, kind, frame});
                ++play[static_cast<std::size_t>(kind)];
            }
        }
    }
    return play;
}

void SoundLedger::confirm(int frame) {
    std::erase_if(records_, [&](const Record& r) {
        // Only frames at or after `frame` can still claim a record, so confirm(10) with window_ 3
        // drops an unclaimed record of frame 6 and keeps one of frame 7.
        return r.claimedBy == -1 ? r.frame < frame - window_ : r.claimedBy < frame;
    });
}

} // namespace quorvane::net
