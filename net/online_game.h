// One online match as a pure function of the two players' inputs, frame by frame: the same
// Screens and Match the local game runs, with the match's own random source, the timers made
// into fixed frame counts, and every request that goes out captured instead of carried out.
//
// A frame is one 35 ms interval. `step` plays it in two halves:
//   1. the screen keys pressed at its start act through Screens::keyDown, player 1's before
//      player 2's, each in the order Esc, Enter, F10 (Esc pauses, Enter resumes or starts the
//      next round, F10 on the pause leaves for the menu);
//   2. the timers that run fall due at its end: the round clock first, which adds 35 ms and
//      runs Match::clockSecond each time it has gathered 1000 (a second falls on the 29th
//      frame, then every 28 or 29 frames, exactly 7 seconds every 200 frames), then the tick,
//      Match::tick with both players' records.
// A timer switched on during the first half therefore falls due a full interval later, as in
// the window, and one switched off (the round's end, the pause) does not fire.
//
// The whole of what a later frame depends on is `OnlineState`: copying it out and back is a
// save and a restore, so a rollback re-simulates exactly. Once the screens reach the menu the
// match is over: nothing changes any more.
#pragma once

#include "game/screens.h"
#include "net/frame_input.h"
#include "rules/match_random.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quorvane::net {

constexpr int frameMilliseconds = 35;

struct OnlineState {
    MatchState match;
    MatchRandom::State random;
    bool tickOn;                // the tick timer's switch
    bool clockOn;               // the round clock's switch
    std::int32_t clockMs;       // milliseconds the round clock has run toward its next second
    std::uint32_t headers;      // header drawings asked for so far: one per round dealt
    Banner banner;              // the last round banner asked for
    std::int32_t frameClockMin; // the clock as the last composed frame showed it
    std::int32_t frameClockSec;
    std::int32_t menuBy; // the player whose key took the screens to the menu; 0: none
};

// The tick and the round clock as an online match counts them: switches the rules set, and
// the round clock's milliseconds toward its next second.
struct FrameTimers {
    bool tickOn = false;
    bool clockOn = false;
    std::int32_t clockMs = 0;

    // Switched on, the clock starts a full new second; switched to the state it has, nothing
    // changes.
    void switchTimer(TimerId timer, bool on);
    // A frame's 35 ms pass on a running round clock: true when its second falls in them.
    bool clockSecondFalls();
};

// One frame in its order, for OnlineGame and for anything that plays confirmed frames again
// (a replay): the screen keys, player 1's then player 2's, each in the order Esc, Enter, F10,
// while the screens are not on the menu; then, unless they are, the round clock's second
// when it falls, then the tick. `steps` has onMenu(), screenKey(player, virtualKey),
// clockSecond() and tick(player1's record, player2's record).
template <typename Steps>
void playFrame(FrameTimers& timers, const FrameInput& player1, const FrameInput& player2,
               Steps& steps) {
    static constexpr struct {
        std::uint8_t bit;
        std::uint16_t key;
    } order[] = {{screenEscape, vk::escape}, {screenEnter, vk::enter}, {screenF10, vk::f10}};
    const FrameInput* inputs[] = {&player1, &player2};
    for (int player = 1; player <= 2; ++player)
        for (const auto& k : order)
            if (!steps.onMenu() && (inputs[player - 1]->screenKeys & k.bit))
                steps.screenKey(player, k.key);
    if (steps.onMenu())
        return;
    if (timers.clockOn && timers.clockSecondFalls())
        steps.clockSecond();
    if (timers.tickOn)
        steps.tick(player1.command, player2.command);
}

// A digest of every field, in a fixed order, as 32-bit little-endian values (FNV-1a, 64 bits).
// Independent of padding, of the compiler and of the machine.
std::uint64_t hashMatch(const MatchState& match);
std::uint64_t hashState(const OnlineState& state);

// The sounds one frame made, each by what made it, so that a rollback can tell an event it
// has already played from a new one: bursts, player 1's and player 2's pickups, player 1's
// and player 2's deaths.
enum SoundEvent { soundBurst, soundPickup1, soundPickup2, soundDeath1, soundDeath2 };
constexpr int soundEventKinds = 5;
using SoundEvents = std::array<int, soundEventKinds>;
constexpr Cue cueOf(int soundEvent) {
    return soundEvent == soundBurst                                   ? Cue::burst
           : soundEvent == soundPickup1 || soundEvent == soundPickup2 ? Cue::pickup
                                                                      : Cue::death;
}

// What one frame did, event by event, as a replay writes it: the screen keys, the round
// clock's second and the tick in playFrame's order, each with the random draws it took, the
// requests it sent (composeFrame aside: every tick draws one), and the screens after it; a
// tick with both players' records and whether each player was alive when it began (the
// screens take the record of a living player only).
struct FrameNotes {
    enum class Kind : std::uint8_t { key, second, tick };
    enum class Request : std::uint8_t {
        cue,
        timerOn,
        timerOff,
        header,
        banner,
        menuOrHelp,
        pauseBand,
        close
    };
    struct Noted {
        Request what;
        std::uint8_t value; // the Cue, the TimerId or the Banner
    };
    struct Event {
        Kind kind = Kind::key;
        std::uint16_t key = 0;
        std::array<PlayerCommand, 2> records{};
        std::array<bool, 2> alive{};
        std::size_t drawsEnd = 0;    // draws[previous event's end, drawsEnd) are this one's
        std::size_t requestsEnd = 0; // likewise for requests
        Screen screenAfter = Screen::menu;
        bool decidedAfter = false; // a player has won its fifth round
    };
    int frame = -1;
    std::vector<Event> events;
    std::vector<int> draws;
    std::vector<Noted> requests;

    void clear(int forFrame) {
        frame = forFrame;
        events.clear();
        draws.clear();
        requests.clear();
    }
};

class OnlineGame {
  public:
    // Before the match: the help picture, which shows the keys, while the other player is
    // awaited. begin() starts the match.
    OnlineGame();
    // The match begun from `seed`.
    explicit OnlineGame(std::uint64_t seed);
    // The menu's first entry taken: both players' wins at 0 and the first round dealt from
    // `seed`. Again for a rematch: the game starts afresh, as a new one would.
    void begin(std::uint64_t seed);
    OnlineGame(const OnlineGame&) = delete;
    OnlineGame& operator=(const OnlineGame&) = delete;

    void step(const FrameInput& player1, const FrameInput& player2);
    // The next steps write what they do into `notes` (none: nothing is noted). The notes of
    // the construction (Enter on the menu's first entry) are startNotes().
    void noteInto(FrameNotes* notes) { notes_ = notes; }
    const FrameNotes& startNotes() const { return startNotes_; }

    void save(OnlineState& into) const;
    void load(const OnlineState& from);

    const MatchState& match() const { return screens_.st; }
    // Runs `draw` with the match's clock set as the last composed frame showed it (what a
    // picture of the match shows), then gives the rules their clock back.
    template <typename Draw> void withFrameClock(Draw&& draw) {
        MatchState& st = screens_.st;
        const std::int32_t min = st.clockMin;
        const std::int32_t sec = st.clockSec;
        st.clockMin = frameClockMin_;
        st.clockSec = frameClockSec_;
        draw();
        st.clockMin = min;
        st.clockSec = sec;
    }
    // The clock as the last composed frame showed it.
    std::int32_t frameClockMin() const { return frameClockMin_; }
    std::int32_t frameClockSec() const { return frameClockSec_; }
    std::uint32_t headers() const { return headers_; }
    Banner banner() const { return banner_; }
    std::int32_t menuBy() const { return menuBy_; }
    // The sounds of the last step.
    const SoundEvents& sounds() const { return sounds_; }

  private:
    // The screens' outputs, kept in the game's state: cues and headers counted, the timers
    // followed, the frame's clock and the round banner kept; every request but composeFrame
    // noted when notes are asked for.
    class KeptOutputs final : public SoundCues,
                              public TimerSwitches,
                              public ScreenDrawing,
                              public AppRequests {
      public:
        explicit KeptOutputs(OnlineGame& game) : game_(game) {}
        void playCue(Cue cue) override;
        void switchTimer(TimerId timer, bool on) override;
        void drawHeader() override;
        void composeFrame() override;
        void drawRoundBanner(Banner banner) override;
        void drawMenuOrHelp() override;
        void drawPauseBand() override;
        void closeWindow() override;

      private:
        OnlineGame& game_;
    };

    // The match's random source, each draw noted.
    class NotedRandom final : public RandomSource {
      public:
        explicit NotedRandom(OnlineGame& game) : game_(game) {}
        int draw(int n) override;

      private:
        OnlineGame& game_;
    };

    void tick(const PlayerCommand& player1, const PlayerCommand& player2);
    void note(FrameNotes::Request what, int value = 0);
    void beginEvent(FrameNotes::Kind kind, std::uint16_t key = 0);
    void endEvent();

    MatchRandom random_;
    NotedRandom notedRandom_{*this};
    KeptOutputs outputs_{*this};
    Screens screens_;
    // The fields of OnlineState besides the match and the random state.
    FrameTimers timers_;
    std::uint32_t headers_ = 0;
    Banner banner_ = Banner::nobodyWon;
    std::int32_t frameClockMin_ = 0;
    std::int32_t frameClockSec_ = 0;
    std::int32_t menuBy_ = 0;
    std::array<int, 3> cues_{}; // the cues the rules asked for in this step, by Cue - 1
    SoundEvents sounds_{};
    FrameNotes* notes_ = nullptr;
    FrameNotes startNotes_;
    bool begun_ = false;
};

} // namespace quorvane::net
