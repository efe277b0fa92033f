/*
 * Adapts OnlineGame to the rollback session. saveState and loadState keep OnlineState copies in a
 * ring of savedFrames slots keyed by frame number. advanceFrame steps the game on unpacked inputs
 * and plays only the sounds the SoundLedger reports as new. confirmed() hands finished frames,
 * with their notes, to the listener and reports how the session ends. live_ is the frame the game
 * is about to play, and confirmed_ is the first frame not yet final; present() draws from the
 * newest state after a newly played frame.
 */
#include "net/online_match.h"

namespace quorvane::net {

OnlineMatch::OnlineMatch(SoundCues& sound, ScreenDrawing& drawing)
    : sound_(sound), drawing_(drawing) {}

void OnlineMatch::begin(std::uint64_t seed, ConfirmedFrames* listener) {
    game_.noteInto(nullptr);
    game_.begin(seed);
    // A fresh ledger and emptied slots: frame numbers start at 0 again, so nothing from a previous
    // match may be loaded, reported or heard again.
    ledger_ = SoundLedger(maxPrediction);
    for (Saved& save : saved_)
        save.frame = -1;
    live_ = 0;
    confirmed_ = 0;
    for (FrameNotes& notes : notes_)
        notes.clear(-1);
    reported_ = 0;
    newFrame_ = false;
    rolledBack_ = false;
    presented_ = false;
    shownScreen_ = Screen::menu;
    shownHeaders_ = 0;
    shownBanner_ = Banner::nobodyWon;
    listener_ = listener;
    if (listener_ != nullptr)
        listener_->matchBegins(game_.startNotes());
}

void OnlineMatch::saveState(int frame) {
    // Frame f uses slot f % savedFrames, so each save overwrites the one taken savedFrames frames
    // earlier.
    Saved& save = saved_[static_cast<std::size_t>(frame) % savedFrames];
    save.frame = frame;
    game_.save(save.state);
}

void OnlineMatch::loadState(int frame) {
    const Saved& save = saved_[static_cast<std::size_t>(frame) % savedFrames];
    // A slot holding another frame has been overwritten; the load is then skipped and the game
    // left as it is.
    if (save.frame != frame)
        return;
    game_.load(save.state);
    // The ledger forgets what the frames from here on played, so that replaying them can tell old
    // sounds from new ones.
    ledger_.rewind(frame);
    live_ = frame;
    rolledBack_ = true;
}

void OnlineMatch::advanceFrame(int frame, const FrameInputs& inputs, bool again) {
    if (listener_ != nullptr) {
        // Notes are taken only for a listener, in slot frame % 64, which keeps them until 64 newer
        // frames have been played.
        FrameNotes& notes = notes_[static_cast<std::size_t>(frame) % noteSlots];
        notes.clear(frame);
        game_.noteInto(&notes);
    }
    // Input bits that do not unpack play as a default FrameInput.
    game_.step(unpackInput(inputs.bits[0]).value_or(FrameInput{}),
               unpackInput(inputs.bits[1]).value_or(FrameInput{}));
    game_.noteInto(nullptr);
    live_ = frame + 1;
    // Frames played again after a rollback do not count as new for present(); loadState marks the
    // rollback itself.
    if (!again)
        newFrame_ = true;

    // The ledger reduces the frame's sound counts to those not yet heard for it; while quiet_ is
    // set they are not played, but the ledger has still recorded them.
    const SoundEvents now = ledger_.simulated(frame, game_.sounds());
    for (int kind = 0; kind < soundEventKinds && !quiet_; ++kind)
        for (int n = 0; n < now[static_cast<std::size_t>(kind)]; ++n)
            sound_.playCue(cueOf(kind));
}

const MatchState* OnlineMatch::matchBefore(int frame) const {
    if (frame == live_)
        return &game_.match();
    const Saved& save = saved_[static_cast<std::size_t>(frame) % savedFrames];
    // Otherwise the saved state of that frame, or null once its slot has been reused.
    return save.frame == frame ? &save.state.match : nullptr;
}

std::uint64_t OnlineMatch::checksum(int frame) {
    // A frame other than the live one is hashed from its save when that save exists; the live
    // frame, or one with no save, is hashed from the game's present state through scratch_.
    if (frame != live_) {
        const Saved& save = saved_[static_cast<std::size_t>(frame) % savedFrames];
        if (save.frame == frame)
            return hashState(save.state);
    }
    game_.save(scratch_);
    return hashState(scratch_);
}

SessionEnd OnlineMatch::confirmed(int frame) {
    ledger_.confirm(frame);
    confirmed_ = frame;
    // Each frame below the confirmed one goes to the listener once and in order, with its notes
    // and the state before the next frame, which is the state after it.
    for (; reported_ < frame && listener_ != nullptr; ++reported_) {
        const FrameNotes& notes = notes_[static_cast<std::size_t>(reported_) % noteSlots];
        const MatchState* after = matchBefore(reported_ + 1);
        // A notes slot reused by a later frame, or a state no longer held, stops all further
        // reporting.
        if (notes.frame != reported_ || after == nullptr) {
            // Cannot happen: the session confirms frames it has just played. A replay with a
            // gap would be wrong: it ends where it is.
            listener_ = nullptr;
            break;
        }
        listener_->frameConfirmed(notes, *after);
    }
    // The end is read from the confirmed state only: on the menu, wins of 5 and 3 give matchOver,
    // while wins of 2 and 1 give quitToMenu.
    const MatchState* final = matchBefore(frame);
    if (final == nullptr || final->screen != Screen::menu)
        return SessionEnd::none;
    return final->wins1 >= 5 || final->wins2 >= 5 ? SessionEnd::matchOver : SessionEnd::quitToMenu;
}

OnlineState OnlineMatch::confirmedState() const {
    const Saved& save = saved_[static_cast<std::size_t>(confirmed_) % savedFrames];
    // When the confirmed frame is the live one, the game itself holds the confirmed state.
    if (confirmed_ != live_ && save.frame == confirmed_)
        return save.state;
    OnlineState s;
    game_.save(s);
    return s;
}

const MatchState& OnlineMatch::confirmedMatch() const {
    const MatchState* m = matchBefore(confirmed_);
    return m != nullptr ? *m : game_.match();
}

void OnlineMatch::present() {
    if (!newFrame_)
        return;
    newFrame_ = false;
    // The rollback flag is consumed whether or not anything is drawn.
    const bool rolledBack = rolledBack_;
    rolledBack_ = false;
    const MatchState& st = game_.match();
    const Screen screen = st.screen;
    if (screen != Screen::battle && screen != Screen::paused && screen != Screen::roundOver)
        return; // the menu: the session ends once it is confirmed
    const bool newScreen = !presented_ || screen != shownScreen_;
    // A round counts as new when the header count has moved since the last drawing.
    const bool newRound = !presented_ || game_.headers() != shownHeaders_;
    const bool newBanner = game_.banner() != shownBanner_;
    // A battle frame is drawn every time; the pause and the round's end are redrawn only for a
    // changed screen or round, a rollback, or a different banner over the round's end.
    if (screen != Screen::battle && !newScreen && !newRound && !rolledBack &&
        !(screen == Screen::roundOver && newBanner))
        return; // the band or the banner stands over a match that has not changed

    const Banner banner = game_.banner();
    // The drawing runs with the clock as last composed, and the rules' clock is put back
    // afterwards.
    game_.withFrameClock([&] {
        if (newRound)
            drawing_.drawHeader();
        drawing_.composeFrame();
        if (screen == Screen::paused)
            drawing_.drawPauseBand();
        else if (screen == Screen::roundOver)
            drawing_.drawRoundBanner(banner);
    });
    presented_ = true;
    shownScreen_ = screen;
    shownHeaders_ = game_.headers();
    shownBanner_ = banner;
}

} // namespace quorvane::net
