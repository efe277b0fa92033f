/*
 * Turns a match into a recorded, deterministic function of its frame inputs. OnlineGame wraps the
 * shared Screens with a random source and with outputs that write into its own state instead of
 * the window. step() feeds playFrame an adapter whose key, second and tick callbacks run the
 * screens. When notes_ points at a FrameNotes, each callback opens an event, and endEvent closes
 * it off after the draws and requests made during it have been appended. save() and load() copy
 * the fields of OnlineState, and hashMatch and hashState fold the same fields, in a fixed order,
 * into one 64-bit digest.
 */
#include "net/online_game.h"

#include "game/keyboard.h"

namespace quorvane::net {

namespace {

// Accumulates 32-bit values into a 64-bit FNV-1a digest, one byte at a time.
class Digest {
  public:
    // Bytes go in lowest first, so a value hashes the same on any byte order: each byte is xored
    // in, then the digest is multiplied and kept to its low 64 bits.
    void add(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            hash_ ^= (v >> (8 * i)) & 0xFFu;
            hash_ *= 0x100000001B3u;
        }
    }
    // Signed and boolean values are widened to 32 bits first, so true adds the four bytes of 1 and
    // false those of 0.
    void add(std::int32_t v) { add(static_cast<std::uint32_t>(v)); }
    void add(bool v) { add(std::uint32_t{v ? 1u : 0u}); }
    // Enums are hashed by their underlying value as a signed 32-bit number.
    template <typename E> void addEnum(E v) { add(static_cast<std::int32_t>(v)); }
    std::uint64_t value() const { return hash_; }

  private:
    std::uint64_t hash_ = 0xCBF29CE484222325u;
};

void addPlayer(Digest& d, const PlayerState& p) {
    d.add(p.x);
    d.add(p.y);
    d.add(p.power);
    d.add(p.maxBombs);
    d.add(p.bombsOut);
    d.add(p.alive);
    d.add(p.frame);
    d.addEnum(p.facing);
    d.add(p.stepToggle);
    d.add(p.deathTimer);
}

// Walks every arena cell row by row, hashing the tile, the bomb and the fire there, then both
// players, then the screen, score and clock fields; moving any line changes every digest.
void addMatch(Digest& d, const MatchState& st) {
    for (int r = 0; r < tableSize; ++r) {
        for (int c = 0; c < tableSize; ++c) {
            d.add(st.arena[r][c]);
            d.add(st.bombs[r][c].fuse);
            d.add(st.bombs[r][c].power);
            d.add(st.bombs[r][c].owner);
            d.add(st.fires[r][c].timer);
            d.addEnum(st.fires[r][c].piece);
            d.add(st.fires[r][c].bonus);
        }
    }
    addPlayer(d, st.player1);
    addPlayer(d, st.player2);
    d.addEnum(st.screen);
    d.add(st.menuItem);
    d.add(st.wins1);
    d.add(st.wins2);
    d.add(st.clockMin);
    d.add(st.clockSec);
    d.add(st.roundStarting);
    d.add(st.animTick);
    d.add(st.arenaLast);
}

} // namespace

std::uint64_t hashMatch(const MatchState& match) {
    Digest d;
    addMatch(d, match);
    return d.value();
}

// The digest covers every field of OnlineState in the order the struct lists them, so a field
// added there needs a line here to be checked between machines.
std::uint64_t hashState(const OnlineState& s) {
    Digest d;
    addMatch(d, s.match);
    for (std::uint32_t w : s.random.words)
        d.add(w);
    d.add(s.tickOn);
    d.add(s.clockOn);
    d.add(s.clockMs);
    d.add(s.headers);
    d.addEnum(s.banner);
    d.add(s.frameClockMin);
    d.add(s.frameClockSec);
    d.add(s.menuBy);
    return d.value();
}

// Draws from the game's own MatchRandom and, while notes are asked for, appends the drawn value so
// that a replay can repeat it without the random source.
int OnlineGame::NotedRandom::draw(int n) {
    const int value = game_.random_.draw(n);
    if (game_.notes_ != nullptr)
        game_.notes_->draws.push_back(value);
    return value;
}

// The request's value is stored narrowed to one byte.
void OnlineGame::note(FrameNotes::Request what, int value) {
    if (notes_ != nullptr)
        notes_->requests.push_back({what, static_cast<std::uint8_t>(value)});
}

// Events are opened and closed in pairs around one screen key, second or tick; with no notes, both
// calls do nothing.
void OnlineGame::beginEvent(FrameNotes::Kind kind, std::uint16_t key) {
    if (notes_ == nullptr)
        return;
    FrameNotes::Event& e = notes_->events.emplace_back();
    e.kind = kind;
    e.key = key;
}

void OnlineGame::endEvent() {
    if (notes_ == nullptr)
        return;
    FrameNotes::Event& e = notes_->events.back();
    // These end indices mark where this event's draws and requests stop; the previous event's ends
    // mark where they start.
    e.drawsEnd = notes_->draws.size();
    e.requestsEnd = notes_->requests.size();
    e.screenAfter = screens_.st.screen;
    // The match counts as decided only when a player's wins equal exactly 5.
    e.decidedAfter = screens_.st.wins1 == 5 || screens_.st.wins2 == 5;
}

void OnlineGame::KeptOutputs::playCue(Cue cue) {
    game_.note(FrameNotes::Request::cue, static_cast<int>(cue));
    // Cue values 1 to 3 are counted into cues_ at index value - 1; any other value is noted but
    // not counted.
    const int i = static_cast<int>(cue) - 1;
    if (i >= 0 && i < 3)
        ++game_.cues_[static_cast<std::size_t>(i)];
}

void FrameTimers::switchTimer(TimerId timer, bool on) {
    if (timer == TimerId::gameTick) {
        tickOn = on;
    } else if (timer == TimerId::roundClock) {
        // Switching the clock on from off resets its milliseconds, so a newly started clock waits
        // a full second; switching it on while it already runs keeps its progress.
        if (on && !clockOn)
            clockMs = 0;
        clockOn = on;
    }
}

// Adds one frame's 35 ms and reports a second once 1000 have gathered, keeping the remainder: from
// 0, frame 28 reaches 980, and frame 29 reaches 1015, which falls and leaves 15.
bool FrameTimers::clockSecondFalls() {
    clockMs += frameMilliseconds;
    if (clockMs < 1000)
        return false;
    clockMs -= 1000;
    return true;
}

// The switch is noted with the timer's value and then followed, so the timers_ saved in
// OnlineState match what the screens asked for.
void OnlineGame::KeptOutputs::switchTimer(TimerId timer, bool on) {
    game_.note(on ? FrameNotes::Request::timerOn : FrameNotes::Request::timerOff,
               static_cast<int>(timer));
    game_.timers_.switchTimer(timer, on);
}

void OnlineGame::KeptOutputs::drawHeader() {
    game_.note(FrameNotes::Request::header);
    // headers_ counts header requests; present() compares it with the count it last drew to tell a
    // newly dealt round.
    ++game_.headers_;
}

void OnlineGame::KeptOutputs::drawMenuOrHelp() {
    game_.note(FrameNotes::Request::menuOrHelp);
}

void OnlineGame::KeptOutputs::drawPauseBand() {
    game_.note(FrameNotes::Request::pauseBand);
}

void OnlineGame::KeptOutputs::closeWindow() {
    game_.note(FrameNotes::Request::close);
}

// Nothing is drawn and nothing is noted: the clock the screens are composing is kept for
// withFrameClock.
void OnlineGame::KeptOutputs::composeFrame() {
    game_.frameClockMin_ = game_.screens_.st.clockMin;
    game_.frameClockSec_ = game_.screens_.st.clockSec;
}

void OnlineGame::KeptOutputs::drawRoundBanner(Banner banner) {
    game_.note(FrameNotes::Request::banner, static_cast<int>(banner));
    game_.banner_ = banner;
}

// notedRandom_ and outputs_ are declared before screens_, so they exist when Screens receives
// references to them. A game not yet begun sits on the help screen.
OnlineGame::OnlineGame()
    : random_(0), screens_({notedRandom_, outputs_, outputs_, outputs_, outputs_}) {
    screens_.st.screen = Screen::help;
}

OnlineGame::OnlineGame(std::uint64_t seed) : OnlineGame() {
    begin(seed);
}

void OnlineGame::begin(std::uint64_t seed) {
    // Copying a fresh game's saved state in resets every OnlineState field, while screens_.st
    // keeps its address.
    if (begun_) {
        // A rematch: everything as a new game has it, at the same addresses.
        const OnlineGame fresh;
        OnlineState state;
        fresh.save(state);
        load(state);
    }
    begun_ = true;
    // The seed replaces the random state; then the menu is opened and Enter is pressed on it, with
    // that single event noted into startNotes_ under frame -1.
    random_.restore(MatchRandom::seeded(seed));
    screens_.openMenu();
    startNotes_.clear(-1);
    notes_ = &startNotes_;
    beginEvent(FrameNotes::Kind::key, vk::enter);
    screens_.keyDown(vk::enter);
    endEvent();
    notes_ = nullptr;
    // The shown clock starts as the clock that the first round set.
    frameClockMin_ = screens_.st.clockMin;
    frameClockSec_ = screens_.st.clockSec;
}

void OnlineGame::step(const FrameInput& player1, const FrameInput& player2) {
    // The cue and sound counts cover only this step; tick() reads cues_ after the match's tick.
    cues_ = {};
    sounds_ = {};
    // Adapts the game to playFrame's callbacks and wraps each callback in a noted event.
    struct Steps {
        OnlineGame& game;
        bool onMenu() const { return game.screens_.st.screen == Screen::menu; }
        void screenKey(int player, std::uint16_t key) {
            game.beginEvent(FrameNotes::Kind::key, key);
            game.screens_.keyDown(key);
            // The player whose key brings the screens to the menu is kept as menuBy_; playFrame
            // plays no further keys once the menu is reached.
            if (onMenu())
                game.menuBy_ = player;
            game.endEvent();
        }
        void clockSecond() {
            game.beginEvent(FrameNotes::Kind::second);
            game.screens_.match.clockSecond();
            game.endEvent();
        }
        void tick(const PlayerCommand& p1, const PlayerCommand& p2) {
            game.beginEvent(FrameNotes::Kind::tick);
            if (game.notes_ != nullptr) {
                FrameNotes::Event& e = game.notes_->events.back();
                // The records and liveness are captured before the tick runs, so the notes
                // describe the tick's start.
                e.records = {p1, p2};
                e.alive = {game.screens_.st.player1.alive, game.screens_.st.player2.alive};
            }
            game.tick(p1, p2);
            game.endEvent();
        }
    } steps{*this};
    playFrame(timers_, player1, player2, steps);
}

void OnlineGame::tick(const PlayerCommand& player1, const PlayerCommand& player2) {
    // Pickups and deaths are told apart by whose state they changed: one of each at most per
    // player per tick.
    const MatchState& st = screens_.st;
    // Copies of both players as they were before the tick; st is a reference, so after the tick it
    // shows the new state.
    const PlayerState before1 = st.player1;
    const PlayerState before2 = st.player2;
    screens_.match.tick(player1, player2);
    // A pickup shows as a rise in maxBombs plus power: 2 bombs and power 3 before, 2 and 4 after,
    // gives 1. The result is 0 or 1 per tick.
    auto gained = [](const PlayerState& was, const PlayerState& is) {
        return is.maxBombs + is.power > was.maxBombs + was.power ? 1 : 0;
    };
    // The burst count is the number of times cue value 1 was asked for during this step.
    sounds_[soundBurst] = cues_[0];
    sounds_[soundPickup1] = gained(before1, st.player1);
    sounds_[soundPickup2] = gained(before2, st.player2);
    // A death counts only on the tick in which alive goes from true to false.
    sounds_[soundDeath1] = before1.alive && !st.player1.alive ? 1 : 0;
    sounds_[soundDeath2] = before2.alive && !st.player2.alive ? 1 : 0;
}

// save and load mirror each other field for field; a field added to OnlineState needs a line in
// both, and in hashState, to survive a rollback and to be checked.
void OnlineGame::save(OnlineState& into) const {
    into.match = screens_.st;
    into.random = random_.state();
    into.tickOn = timers_.tickOn;
    into.clockOn = timers_.clockOn;
    into.clockMs = timers_.clockMs;
    into.headers = headers_;
    into.banner = banner_;
    into.frameClockMin = frameClockMin_;
    into.frameClockSec = frameClockSec_;
    into.menuBy = menuBy_;
}

void OnlineGame::load(const OnlineState& from) {
    screens_.st = from.match;
    random_.restore(from.random);
    timers_.tickOn = from.tickOn;
    timers_.clockOn = from.clockOn;
    timers_.clockMs = from.clockMs;
    headers_ = from.headers;
    banner_ = from.banner;
    frameClockMin_ = from.frameClockMin;
    frameClockSec_ = from.frameClockSec;
    menuBy_ = from.menuBy;
}

} // namespace quorvane::net
