// The online match on this machine as the rollback session's game: OnlineGame with its saved
// states, its sounds and its picture. It carries out what the session asks (save, load,
// advance, checksum, confirmed) and knows nothing of packets or pace.
//
// Saves: one OnlineState per frame in savedFrames slots; a load copies a saved state back into
// the game, so the game's MatchState stays at one address for the match's whole life.
//
// Sounds play when their frame is first played, and a frame played again plays only the
// events it did not have before (SoundLedger): a sound is never heard twice for one event nor
// lost.
//
// The picture: the game's own state, by reference (picture()). After an update that played a
// new frame (present()), it is drawn once from the newest state, a rollback between two frames
// showing with the next one: the round's header first when a round was dealt, the frame, then
// the pause band or the round's banner over it. The band and the banner are drawn when they
// appear and again only when a rollback may have changed the match under them. The clock
// shows as the last composed frame showed it. Frames played again draw nothing.
//
// The replay: every frame, once confirmed, goes in order to a ConfirmedFrames listener with
// what it did (FrameNotes) and the state after it, so that a replay is written from the frames
// the two machines agree on, without playing them a second time.
#pragma once

#include "net/online_game.h"
#include "net/rollback_session.h"
#include "net/sound_ledger.h"

#include <array>
#include <cstdint>

namespace quorvane::net {

// Told of the match's frames once final, in order.
class ConfirmedFrames {
  public:
    virtual ~ConfirmedFrames() = default;
    // The match begins: Enter on the menu's first entry, with what it did.
    virtual void matchBegins(const FrameNotes& enter) = 0;
    // One frame is final: what it did, and the match after it.
    virtual void frameConfirmed(const FrameNotes& notes, const MatchState& after) = 0;
};

class OnlineMatch final : public SessionGame {
  public:
    // Before begin(): the help picture, while the other player is awaited.
    OnlineMatch(SoundCues& sound, ScreenDrawing& drawing);
    OnlineMatch(const OnlineMatch&) = delete;
    OnlineMatch& operator=(const OnlineMatch&) = delete;

    // The match begins from `seed`. Its frames, once confirmed, go to `listener` (none: to
    // nobody), which hears matchBegins at once. Again for a rematch: the frames count from 0
    // anew, the picture stays at its address.
    void begin(std::uint64_t seed, ConfirmedFrames* listener = nullptr);

    // After each session update: draws the newest state when a frame was first played since
    // the last drawing.
    void present();
    // Frames played while quiet make no sound (a spectator catching up).
    void setQuiet(bool quiet) { quiet_ = quiet; }

    // What every drawing request draws: the game's state, one address for the match's life.
    const MatchState& picture() const { return game_.match(); }
    const OnlineGame& game() const { return game_; }
    // The newest state, guesses included.
    const MatchState& currentState() const { return game_.match(); }
    // The confirmed state (the state before the first frame not confirmed yet), and its hash.
    OnlineState confirmedState() const;
    std::uint64_t confirmedHash() const { return hashState(confirmedState()); }
    const MatchState& confirmedMatch() const;
    int confirmedFrame() const { return confirmed_; }

    // SessionGame.
    void saveState(int frame) override;
    void loadState(int frame) override;
    void advanceFrame(int frame, const FrameInputs& inputs, bool again) override;
    std::uint64_t checksum(int frame) override;
    SessionEnd confirmed(int frame) override;

  private:
    static constexpr int noteSlots = 64; // frames whose notes are kept, newest first
    struct Saved {
        int frame = -1;
        OnlineState state;
    };
    // The match before `frame` when the game still has it: the present one or a saved one.
    const MatchState* matchBefore(int frame) const;

    OnlineGame game_;
    SoundCues& sound_;
    ScreenDrawing& drawing_;
    SoundLedger ledger_{maxPrediction};
    std::array<Saved, savedFrames> saved_{};
    OnlineState scratch_{};
    int live_ = 0;      // the present state is the state before this frame
    int confirmed_ = 0; // the state before this frame is final
    std::array<FrameNotes, noteSlots> notes_{};
    ConfirmedFrames* listener_ = nullptr;
    int reported_ = 0; // frames told to the listener

    // Drawing.
    bool newFrame_ = false;
    bool rolledBack_ = false;
    bool presented_ = false;
    Screen shownScreen_ = Screen::menu;
    std::uint32_t shownHeaders_ = 0;
    Banner shownBanner_ = Banner::nobodyWon;
    bool quiet_ = false;
};

} // namespace quorvane::net
