// Spectators over real ENet on the loopback interface (127.0.0.1, a port the system picks):
// whole matches watched, a rematch followed, spectators that arrive late, lag or attack, and
// the refusals. The time handed in runs five times as fast as the clock (ENet on the loopback
// keeps up), and the joiner's player drops a bomb at its feet every round, so that a match is
// won in seconds. Every wait is bounded; every test stops by itself.
#include "generated/version.h"
#include "net/online_play.h"
#include "net/online_replay.h"
#include "net/online_watch.h"
#include "tests/support/raw_enet_peer.h"
#include "tests/support/replay_verdict.h"
#include "tests/support/sim_link.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <thread>

namespace quorvane::net {
namespace {

using namespace std::chrono_literals;

// An in-memory ReplaySink: every chunk written is kept in `text`, so a replay can be compared as a
// string; open succeeds whatever time it is given, and close does nothing.
class StringSink final : public ReplaySink {
  public:
    bool open(std::time_t) override { return true; }
    // Chunks are appended exactly as given, with no separator, so `text` is all the writes joined
    // in order.
    bool write(std::string_view lines) override {
        text += lines;
        return true;
    }
    void close() override {}
    std::string text;
};

// One OnlineReplay per match heard, each into its own text.
class Replays final : public ConfirmedFrames {
  public:
    // The same local player is handed to every OnlineReplay this makes.
    explicit Replays(int localPlayer) : localPlayer_(localPlayer) {}
    // Each call adds a new sink and an OnlineReplay that writes into it, and returns that replay.
    // The sink is made first because the replay is given a reference to it. The replay's clock is
    // fixed, so its header does not change with the wall time. Both vectors grow together, so
    // index i in each belongs to the i-th match heard.
    ConfirmedFrames* next(int hostPlays) {
        sinks_.push_back(std::make_unique<StringSink>());
        replays_.push_back(std::make_unique<OnlineReplay>(
            localPlayer_, *sinks_.back(), [] { return std::time_t{1797539073}; }, hostPlays));
        return replays_.back().get();
    }
    // As OnlinePlay's listener: a new replay at each match's start.
    void matchBegins(const FrameNotes& enter) override { next(hostPlays)->matchBegins(enter); }
    // Confirmed frames go to the newest replay only, so a matchBegins must have come first:
    // `back()` on an empty vector is undefined.
    void frameConfirmed(const FrameNotes& notes, const MatchState& after) override {
        replays_.back()->frameConfirmed(notes, after);
    }
    // This is the number of matches begun, because each match adds one sink.
    int count() const { return static_cast<int>(sinks_.size()); }
    // Matches count from 0 and the index is not checked.
    const std::string& text(int match) const {
        return sinks_[static_cast<std::size_t>(match)]->text;
    }
    int hostPlays = 1; // for the next matchBegins

  private:
    int localPlayer_;
    std::vector<std::unique_ptr<StringSink>> sinks_;
    std::vector<std::unique_ptr<OnlineReplay>> replays_;
};

// One player's side. `ports` is built from `output` and `replays`, and members are initialised in
// the order they are declared, so those two must stay declared above it.
struct Player {
    explicit Player(int local) : replays(local) {}
    RecordingOutput output;
    Replays replays;
    // The same RecordingOutput fills both of the first two ports, and the replays object listens
    // for matches and confirmed frames.
    OnlinePlayOutputs ports{output, output, &replays};
    std::unique_ptr<OnlinePlay> play;
};

// A spectator's replays are made on demand: the watch calls the lambda for each match and passes
// the host's side, and the lambda ignores its first argument.
struct Spectator {
    RecordingOutput output;
    Replays replays{0};
    // The lambda captures `this`, so a Spectator must stay where it was constructed; a moved
    // object's callback would still point at the old one.
    WatchOutputs ports{output, output,
                       [this](int, int hostPlays) { return replays.next(hostPlays); }};
    std::unique_ptr<OnlineWatch> watch;
};

struct FastTime {
    Time start = Clock::now();
    // Elapsed real time is multiplied by five from `start`. For example, 2 s of real time after
    // `start` gives start + 10 s.
    Time now() const { return start + (Clock::now() - start) * 5; }
};

// With port 0 the system picks a port for the host; joiners and spectators pass the host's actual
// port.
Endpoint loopback(std::uint16_t port = 0) {
    return Endpoint{"127.0.0.1", port};
}

// The header (up to the first line that is not a comment) and the rest.
std::pair<std::vector<std::string>, std::string> split(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> header;
    std::string line, body;
    bool inHeader = true;
    while (std::getline(in, line)) {
        // `rfind("#", 0) == 0` tests for a "#" prefix. Once a line without it appears, every later
        // line goes to the body, including lines that start with "#". Example: "# a\n# b\nx\n# c"
        // gives header {"# a", "# b"} and body "x\n# c\n". Each body line gets "\n" even if the
        // text did not end with one.
        if (inHeader && line.rfind("#", 0) == 0) {
            header.push_back(line);
            continue;
        }
        inHeader = false;
        body += line + "\n";
    }
    return {header, body};
}

// A table of two players and any spectators, driven on the fast time: the host starts each
// next round, the joiner holds the bomb key.
class Table {
  public:
    // The host's replays record as local player 1 and the joiner's as player 2.
    Player host{1}, join{2};
    std::vector<Spectator*> spectators;
    std::vector<std::function<void()>> alsoEachPass; // extra peers to service
    FastTime time;
    Spectator* unserviced = nullptr; // a spectator left alone for a while

    // A failed ASSERT here returns only from `open`, not from the test, so the test goes on with
    // whatever `host.play` holds.
    void open(const OnlineOptions& options = withSeed(7)) {
        host.play = OnlinePlay::host(loopback(), options, host.ports, time.now());
        ASSERT_EQ(host.play->status(), OnlineStatus::waitingForPeer) << host.play->endMessage();
    }
    // This must follow `open`, because it connects to the port the host was given.
    void joinIn() {
        join.play =
            OnlinePlay::join(loopback(host.play->port()), OnlineOptions{}, join.ports, time.now());
    }
    // This must follow `open`. The spectator is kept as a raw pointer, so it must outlive every
    // later `drive`.
    void watch(Spectator& s, const WatchOptions& options = {}) {
        s.watch = OnlineWatch::watch(loopback(host.play->port()), options, s.ports, time.now());
        spectators.push_back(&s);
    }
    static OnlineOptions withSeed(std::uint64_t seed) {
        OnlineOptions o;
        o.seed = seed;
        return o;
    }
    // Each side at its deadline, until `done` or the bound (real time).
    bool drive(const std::function<bool()>& done, std::chrono::seconds limit = 60s) {
        // The bound is on the real clock while the sides are fed fast time, so the 60 s default
        // covers about 300 s of play.
        const Time end = Clock::now() + limit;
        // Starting at the epoch lets the first round-over screen get its key at once. After that
        // the key goes out at most once per 500 ms of fast time, which is 100 ms of real time.
        Time lastEnter{};
        while (Clock::now() < end) {
            const Time now = time.now();
            if (host.play && now >= host.play->nextDeadline()) {
                if (host.play->shownState().screen == Screen::roundOver &&
                    now - lastEnter > 500ms) {
                    host.play->pressScreenKey(13);
                    lastEnter = now;
                }
                // The host sends an empty command, and only when its deadline has come, so it
                // plays no faster than it asks to.
                host.play->update(now, PlayerCommand{});
            }
            if (join.play && now >= join.play->nextDeadline()) {
                PlayerCommand held;
                held.bomb = true;
                join.play->update(now, held);
            }
            // The spectator in `unserviced` gets no updates at all until it is reset to nullptr.
            for (Spectator* s : spectators)
                if (s != unserviced && s->watch && now >= s->watch->nextDeadline())
                    s->watch->update(now);
            for (const auto& f : alsoEachPass)
                f();
            // `done` is checked after a whole pass, so it sees that pass's updates.
            if (done())
                return true;
            // The 1 ms sleep keeps the loop from spinning; the sides are updated only as often as
            // their deadlines allow.
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
    // Both plays must exist; `between` has the same need.
    bool playing() const {
        return host.play->status() == OnlineStatus::playing &&
               join.play->status() == OnlineStatus::playing;
    }
    bool between() const {
        return host.play->status() == OnlineStatus::betweenMatches &&
               join.play->status() == OnlineStatus::betweenMatches;
    }
};

// The spectator's replay of a match: verified, and the players' but for the header.
void expectTheSameReplay(const std::string& watched, const std::string& played, int hostPlays,
                         const std::string& what) {
    const test::Verdict verdict = test::verifyText(watched);
    // A verdict status of 0 is what passes; its out and err text is shown when it fails.
    EXPECT_EQ(verdict.status, 0) << what << ": " << verdict.out << verdict.err;
    // The headers differ by design, because the watched one names the sides as watched, but the
    // bodies must match byte for byte.
    const auto [wHeader, wBody] = split(watched);
    const auto [pHeader, pBody] = split(played);
    EXPECT_EQ(wBody, pBody) << what << ": the spectator's replay differs from the players'";
    // This keeps two empty or near-empty bodies from passing the equality check above.
    EXPECT_GT(wBody.size(), 1000u) << what;
    const std::string host = "online host (watched)", peer = "online peer (watched)";
    // With hostPlays 1, player 1 is the host and player 2 the peer; with 2 the labels swap. The
    // header must contain each of the two lines.
    const std::vector<std::string> sides = {"# player 1 " + (hostPlays == 1 ? host : peer),
                                            "# player 2 " + (hostPlays == 1 ? peer : host)};
    for (const std::string& side : sides)
        EXPECT_NE(std::find(wHeader.begin(), wHeader.end(), side), wHeader.end())
            << what << ": " << side;
}

TEST(OnlineWatchTest, TwoSpectatorsWatchAMatchAndARematchAndKeepThePlayersReplays) {
    Table t;
    t.open();
    Spectator early, late;
    t.watch(early); // before the player: it waits for the match
    // The host counts the spectator before any player has joined, so spectators can be seated on
    // an empty table.
    ASSERT_TRUE(t.drive([&] { return t.host.play->spectators() == 1; }));
    EXPECT_EQ(early.watch->status(), WatchStatus::waitingForMatch);
    EXPECT_EQ(early.watch->matchNumber(), 0);
    t.joinIn();
    ASSERT_TRUE(t.drive([&] { return t.playing(); }));
    EXPECT_EQ(t.host.play->localPlayer(), 1) << "the spectator is never the player";
    EXPECT_EQ(t.join.play->localPlayer(), 2);

    // The second arrives once the match has run a while; it catches up without a sound.
    ASSERT_TRUE(t.drive([&] { return t.host.play->session()->confirmedFrame() > 400; }));
    t.watch(late);
    // Reaching the watching status with more than 300 frames shown means the late spectator caught
    // up on frames it never saw live.
    ASSERT_TRUE(t.drive([&] {
        return late.watch->status() == WatchStatus::watching && late.watch->shownFrame() > 300;
    }));
    EXPECT_EQ(t.host.play->spectators(), 2);
    EXPECT_EQ(early.watch->matchNumber(), 1);
    // A few seconds behind the host's confirmed frames, as asked.
    EXPECT_GT(early.watch->secondsBehind(), 1.5);
    EXPECT_LT(early.watch->secondsBehind(), 4.5);

    // Match 1 to its end, then a rematch with the sides swapped.
    ASSERT_TRUE(t.drive([&] { return t.between(); }));
    const int firstFrames = t.host.play->session()->confirmedFrame();
    // This is set before the choices below, because each replay's `matchBegins` reads it when the
    // rematch starts.
    t.host.replays.hostPlays = t.join.replays.hostPlays = 2; // for the next match's header
    // Both players choose the swap here, while further down the host's menu choice alone is enough
    // to end the series for the spectators.
    t.host.play->chooseAfterMatch(AfterMatchChoice::swapSides, t.time.now());
    t.join.play->chooseAfterMatch(AfterMatchChoice::swapSides, t.time.now());
    ASSERT_TRUE(t.drive([&] { return t.playing(); }));
    EXPECT_EQ(t.host.play->matchNumber(), 2);
    EXPECT_EQ(t.host.play->hostPlays(), 2);
    ASSERT_TRUE(
        t.drive([&] { return early.watch->matchNumber() == 2 && late.watch->matchNumber() == 2; }));
    EXPECT_EQ(early.watch->hostPlays(), 2);
    EXPECT_EQ(t.host.play->spectators(), 2);

    // Match 2 to its end (player 1 is now the joiner, who bombs itself), then the menu: the
    // spectators play what they have, then hear the series is over.
    ASSERT_TRUE(t.drive([&] { return t.between(); }));
    const int secondFrames = t.host.play->session()->confirmedFrame();
    t.host.play->chooseAfterMatch(AfterMatchChoice::menu, t.time.now());
    ASSERT_TRUE(t.drive([&] {
        return early.watch->status() == WatchStatus::ended &&
               late.watch->status() == WatchStatus::ended;
    }));
    // The player counts are asserted inside the loop, so a wrong count stops the check before
    // `text(m)` could index past the end.
    for (Spectator* s : {&early, &late}) {
        const std::string what = s == &early ? "the early spectator" : "the late one";
        EXPECT_EQ(s->watch->end(), WatchEnd::seriesOver) << what << ": " << s->watch->endMessage();
        EXPECT_EQ(s->watch->endMessage(), "") << what;
        // The spectators' last shown frame equals the host's final confirmed frame, so none of the
        // match is left unplayed.
        EXPECT_EQ(s->watch->shownFrame(), secondFrames) << what << ": every frame shown";
        ASSERT_EQ(s->replays.count(), 2) << what;
        ASSERT_EQ(t.host.replays.count(), 2);
        ASSERT_EQ(t.join.replays.count(), 2);
        for (int m = 0; m < 2; ++m) {
            // The two players' bodies are compared first, so a difference can be pinned on the
            // players or on the spectator. `m + 1` is passed as hostPlays because match 1 had the
            // host as player 1 and match 2 had it as player 2.
            EXPECT_EQ(split(t.host.replays.text(m)).second, split(t.join.replays.text(m)).second);
            expectTheSameReplay(s->replays.text(m), t.host.replays.text(m), m + 1,
                                what + ", match " + std::to_string(m + 1));
        }
    }
    EXPECT_GT(firstFrames, 400);
    // The late one played its first 400 frames and more without a sound.
    EXPECT_LT(late.output.cues.size(), early.output.cues.size());
}

TEST(OnlineWatchTest, ASlowAndAHostileSpectatorNeitherSlowNorChangeTheMatch) {
    Table t;
    t.open();
    t.joinIn();
    Spectator fair, slow;
    t.watch(fair);
    t.watch(slow);
    ASSERT_TRUE(t.drive([&] { return t.playing() && fair.watch->matchNumber() == 1; }));

    // The hostile one says watch, then everything a spectator should not.
    RawPeer hostile(t.host.play->port());
    t.alsoEachPass.push_back([&] { hostile.service(); });
    ASSERT_TRUE(t.drive([&] { return hostile.connected; }));
    // The hostile peer sends Watch first, so it is seated as the third spectator before it sends
    // anything else.
    hostile.send(encode(Watch{protocolVersion, quorvane::version}));
    ASSERT_TRUE(t.drive([&] { return t.host.play->spectators() == 3; }));
    const Time attackStart = t.time.now();
    // `framesBefore` serves both as the first frame of the forged inputs and as the base for the
    // pace check below.
    const int framesBefore = t.host.play->session()->frame();
    Inputs inputs;
    inputs.count = 3;
    inputs.firstFrame = static_cast<std::uint32_t>(framesBefore);
    hostile.send(encode(inputs), false);
    hostile.send(encode(Hello{protocolVersion, quorvane::version}));
    hostile.send(encode(WatchAck{1, maxFrameNumber}), false);
    hostile.send(encode(WatchAck{7, 1}), false);
    hostile.send({0x51, protocolVersion, 13, 0xFF}, false);
    // 500 repeated acknowledgements, sent unreliably, follow the single bad messages.
    for (int n = 0; n < 500; ++n)
        hostile.send(encode(WatchAck{1, 0}), false);

    // The slow one is not serviced for four seconds of play.
    t.unserviced = &slow;
    // Four seconds of fast time are 0.8 s of real time.
    ASSERT_TRUE(t.drive([&] { return t.time.now() - attackStart > 4s; }));
    t.unserviced = nullptr;
    ASSERT_TRUE(t.drive([&] { return hostile.disconnected; }));
    EXPECT_EQ(hostile.farewell, 7u) << "dropped as a bad peer";

    // The match went on at its pace (a frame per 35 ms; half of that at least, for a loaded
    // machine), nothing refused by the session.
    const RollbackSession& s = *t.host.play->session();
    const auto elapsed = t.time.now() - attackStart;
    // Integer pace check. If 5 s of fast time passed, 5000 ms / 35 ms = 142 frames are due, and at
    // least 71 more frames are required.
    EXPECT_GT(s.frame() - framesBefore, static_cast<int>(elapsed / 35ms) / 2);
    EXPECT_EQ(s.stats().invalidPackets, 0);
    EXPECT_EQ(t.join.play->session()->stats().invalidPackets, 0);
    EXPECT_EQ(t.host.play->localPlayer(), 1);

    // Played to the end: the players agree, and both spectators, the slow one too, hold the
    // same match.
    ASSERT_TRUE(t.drive([&] { return t.between(); }));
    const int frames = t.host.play->session()->confirmedFrame();
    // Player 2's confirmed inputs are compared frame by frame in both sessions, so none of the
    // hostile peer's Inputs entered the match.
    for (int f = 0; f < frames; ++f)
        ASSERT_EQ(s.confirmedInput(f, 2), t.join.play->session()->confirmedInput(f, 2)) << f;
    t.host.play->chooseAfterMatch(AfterMatchChoice::menu, t.time.now());
    ASSERT_TRUE(t.drive([&] {
        return fair.watch->status() == WatchStatus::ended &&
               slow.watch->status() == WatchStatus::ended;
    }));
    EXPECT_EQ(split(t.host.replays.text(0)).second, split(t.join.replays.text(0)).second);
    // The slow spectator lost four seconds of service yet must end with the same replay as the
    // fair one.
    for (Spectator* sp : {&fair, &slow}) {
        EXPECT_EQ(sp->watch->end(), WatchEnd::seriesOver) << sp->watch->endMessage();
        ASSERT_EQ(sp->replays.count(), 1);
        expectTheSameReplay(sp->replays.text(0), t.host.replays.text(0), 1,
                            sp == &fair ? "the fair spectator" : "the slow one");
    }
}

TEST(OnlineWatchTest, OtherVersionsAndFullSeatsAreRefusedInWords) {
    struct Case {
        const char* what;
        int seats;
        std::uint8_t protocol;
        std::string version;
        WatchEnd end;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"another game version",
         8,
         protocolVersion,
         "v.9.9",
         WatchEnd::versionMismatch,
         {"v.9.9", quorvane::version, "the host's"}},
        {"another protocol",
         8,
         2,
         "",
         WatchEnd::versionMismatch,
         {"protocol 2", "protocol " + std::to_string(protocolVersion)}},
        {"nobody may watch",
         0,
         protocolVersion,
         "",
         WatchEnd::hostBusy,
         {"no seat left for a spectator", "127.0.0.1:"}},
        {"the one seat taken",
         1,
         protocolVersion,
         "",
         WatchEnd::hostBusy,
         {"no seat left for a spectator"}},
    };
    // Each case builds a fresh table and host, so a refusal in one case cannot fill seats in the
    // next.
    for (const Case& c : cases) {
        Table t;
        OnlineOptions options = Table::withSeed(3);
        options.maxSpectators = c.seats;
        t.open(options);
        Spectator first, refused;
        // Only in the one-seat case is the seat taken first, by a spectator the host has counted,
        // before the refused one asks.
        if (c.seats == 1) {
            t.watch(first);
            ASSERT_TRUE(t.drive([&] { return t.host.play->spectators() == 1; })) << c.what;
        }
        WatchOptions w;
        w.protocol = c.protocol;
        w.gameVersion = c.version;
        t.watch(refused, w);
        // A refusal is expected well within the normal bound, so 20 s is allowed here.
        ASSERT_TRUE(t.drive([&] { return refused.watch->status() == WatchStatus::ended; }, 20s))
            << c.what;
        EXPECT_EQ(refused.watch->end(), c.end) << c.what;
        const std::string message = refused.watch->endMessage();
        for (const std::string& word : c.words)
            EXPECT_NE(message.find(word), std::string::npos) << c.what << ": " << message;
        // The message rendered in Russian words must differ, so it is built from the words passed
        // in, not from a fixed string.
        EXPECT_NE(refused.watch->endMessage(wordsFor(Language::russian)), message) << c.what;
        // The host waits on for its player, the seat taken still taken.
        EXPECT_EQ(t.host.play->status(), OnlineStatus::waitingForPeer) << c.what;
        EXPECT_EQ(t.host.play->spectators(), c.seats == 1 ? 1 : 0) << c.what;
    }
}

TEST(OnlineWatchTest, AHostsNameIsLookedUpAsAJoinerLooksItUp) {
    Table t;
    t.open(Table::withSeed(5));
    // A name the resolver knows: the spectator is seated.
    Spectator named;
    WatchOptions known;
    // The resolver gives the loopback address in network byte order, but only for this one name;
    // any other name resolves to nothing.
    known.resolver = [](const std::string& name, std::string&) -> std::optional<std::uint32_t> {
        if (name == "friend.example")
            return htonl(INADDR_LOOPBACK);
        return std::nullopt;
    };
    // Since the endpoint is a name rather than loopback, the spectator is set up by hand and then
    // added to `spectators`, so `drive` services it.
    named.watch = OnlineWatch::watch(Endpoint{"friend.example", t.host.play->port()}, known,
                                     named.ports, t.time.now());
    t.spectators.push_back(&named);
    ASSERT_TRUE(t.drive([&] { return t.host.play->spectators() == 1; }, 20s));
    EXPECT_EQ(named.watch->status(), WatchStatus::waitingForMatch);

    // A name nobody knows, in the resolver's words or the game's.
    const struct {
        const char* what;
        std::string resolverSays;
        std::string message;
    } cases[] = {
        {"the resolver's words", "The name server is down.", "The name server is down."},
        {"the game's words", "", "No IPv4 address is known for \"nowhere\"."},
    };
    for (const auto& c : cases) {
        Spectator lost;
        WatchOptions unknown;
        unknown.resolver =
            [says = c.resolverSays](const std::string&,
                                    std::string& error) -> std::optional<std::uint32_t> {
            error = says;
            return std::nullopt;
        };
        lost.watch =
            OnlineWatch::watch(Endpoint{"nowhere", 41414}, unknown, lost.ports, t.time.now());
        // No table is driven here: the watch alone is updated, on the fast clock, for at most 10 s
        // of real time.
        const Time end = Clock::now() + 10s;
        while (lost.watch->status() != WatchStatus::ended && Clock::now() < end) {
            lost.watch->update(t.time.now());
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(lost.watch->end(), WatchEnd::badAddress) << c.what;
        EXPECT_NE(lost.watch->endMessage().find(c.message), std::string::npos)
            << c.what << ": " << lost.watch->endMessage();
    }
}

TEST(OnlineWatchTest, AHostThatGoesAwayIsPlayedOutThenNamed) {
    Table t;
    t.open();
    t.joinIn();
    Spectator s;
    t.watch(s);
    ASSERT_TRUE(t.drive([&] { return t.playing() && s.watch->shownFrame() > 100; }));
    const int confirmed = t.host.play->session()->confirmedFrame();
    // The host leaves during play, after the spectator has shown more than 100 frames.
    t.host.play->leave(t.time.now());
    ASSERT_TRUE(t.drive([&] { return s.watch->status() == WatchStatus::ended; }));
    EXPECT_EQ(s.watch->end(), WatchEnd::hostLeft);
    EXPECT_NE(s.watch->endMessage().find("stopped hosting"), std::string::npos);
    EXPECT_GE(s.watch->shownFrame(), confirmed - 5) << "what came before the farewell was shown";
    // Nobody listening at all.
    Spectator alone;
    WatchOptions quick;
    quick.connectLimit = 1s;
    // This uses port 1 on the loopback, the real clock rather than the fast one, and a connect
    // limit of 1 s, so the no-answer end comes well inside the 10 s loop.
    alone.watch = OnlineWatch::watch(loopback(1), quick, alone.ports, Clock::now());
    const Time end = Clock::now() + 10s;
    while (alone.watch->status() != WatchStatus::ended && Clock::now() < end) {
        alone.watch->update(Clock::now());
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(alone.watch->end(), WatchEnd::noAnswer);
}

// A host of our own making, to send a spectator what a real game would not.
class RawHost {
  public:
    RawHost() {
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        host_ = enet_host_create(&address, 2, 2, 0, 0);
    }
    // Flushing before destroying sends out any packets still queued.
    ~RawHost() {
        enet_host_flush(host_);
        enet_host_destroy(host_);
    }
    std::uint16_t port() const { return host_->address.port; }
    void service() {
        ENetEvent event;
        // The zero timeout means a call never blocks, and at most 1000 events are handled per
        // call.
        for (int n = 0; n < 1000 && enet_host_service(host_, &event, 0) > 0; ++n) {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
                peer_ = event.peer;
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                disconnected = true;
                farewell = event.data;
            }
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                if (const std::optional<Message> m = decode(std::span<const std::uint8_t>(
                        event.packet->data, event.packet->dataLength)))
                    watched = watched || std::holds_alternative<Watch>(*m);
                // Each received packet is destroyed whether it decoded or not.
                enet_packet_destroy(event.packet);
            }
        }
    }
    // Before any peer has connected, sends are dropped. Each packet goes reliably on channel 0 and
    // is flushed at once.
    void send(const std::vector<std::uint8_t>& bytes) {
        if (peer_ == nullptr)
            return;
        enet_peer_send(peer_, 0,
                       enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host_);
    }
    bool watched = false;
    bool disconnected = false;
    std::uint32_t farewell = 0;

  private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
};

TEST(OnlineWatchTest, AHostWhoseMessagesFailTheChecksIsLeftAtOnce) {
    // Builds a WatchInputs with player 1's input 0 and player 2's `p2`. For example, frames(0, 10,
    // 10, 0) covers frames 0–9 with 10 confirmed, and frames(5, 5, 10, 1) sends frames 5–9 again
    // with player 2's input 1.
    auto frames = [](int first, int count, int confirmed, InputBits p2) {
        WatchInputs m;
        m.firstFrame = static_cast<std::uint32_t>(first);
        m.count = static_cast<std::uint8_t>(count);
        for (int i = 0; i < count; ++i)
            m.inputs[static_cast<std::size_t>(i)] = {0, p2};
        m.confirmed = static_cast<std::uint32_t>(confirmed);
        return encode(m);
    };
    using Bytes = std::vector<std::uint8_t>;
    const struct {
        const char* what;
        std::vector<Bytes> sent; // after the match's announcement
    } cases[] = {
        {"confirmed inputs that change", {frames(0, 10, 10, 0), frames(5, 5, 10, 1)}},
        {"an end below the frames confirmed",
         {frames(0, 0, 10, 0),
          [&] {
              // After 10 frames have been confirmed, this message marks the match over at 5
              // confirmed.
              WatchInputs m;
              m.confirmed = 5;
              m.over = true;
              return encode(m);
          }()}},
        {"the match announced again", {encode(WatchMatch{1, 1, 5})}},
        {"a player's message", {encode(Welcome{quorvane::version, 1, 2})}},
        {"garbage, again and again", std::vector<Bytes>(16, Bytes{0x51, 3, 12, 0})},
    };
    for (const auto& c : cases) {
        RawHost host;
        RecordingOutput output;
        WatchOutputs ports{output, output, nullptr};
        auto watch = OnlineWatch::watch(loopback(host.port()), WatchOptions{}, ports, Clock::now());
        const Time end = Clock::now() + 10s;
        bool announced = false;
        while (watch->status() != WatchStatus::ended && Clock::now() < end) {
            host.service();
            if (host.watched && !announced) {
                // The match is announced once, as soon as the Watch arrives, and the case's
                // messages follow it in order.
                host.send(encode(WatchMatch{1, 1, 5}));
                for (const Bytes& bytes : c.sent)
                    host.send(bytes);
                announced = true;
            }
            watch->update(Clock::now());
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(watch->end(), WatchEnd::badHost) << c.what;
        EXPECT_NE(watch->endMessage().find("cannot accept"), std::string::npos) << c.what;
        EXPECT_EQ(watch->shownFrame(), 0) << c.what << ": nothing from such a host is shown";
        // The host keeps being serviced until ENet reports the disconnect, within the same 10 s
        // bound.
        while (!host.disconnected && Clock::now() < end) {
            host.service();
            watch->update(Clock::now());
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(host.farewell, 7u) << c.what;
    }
}

TEST(OnlineWatchTest, AHostThatFallsSilentIsPlayedOutThenNamed) {
    RawHost host;
    RecordingOutput output;
    WatchOutputs ports{output, output, nullptr};
    WatchOptions options;
    options.silenceLimit = 1s;
    options.behind = 700ms; // 20 frames
    auto watch = OnlineWatch::watch(loopback(host.port()), options, ports, Clock::now());
    const Time end = Clock::now() + 10s;
    bool announced = false;
    while (watch->status() != WatchStatus::ended && Clock::now() < end) {
        host.service(); // the connection stays up: only the messages stop
        if (host.watched && !announced) {
            host.send(encode(WatchMatch{1, 1, 5}));
            WatchInputs m;
            // Thirty default frames, all confirmed, are the last thing the host sends.
            m.count = 30;
            m.confirmed = 30;
            host.send(encode(m));
            announced = true;
        }
        watch->update(Clock::now());
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(watch->end(), WatchEnd::hostSilent);
    EXPECT_NE(watch->endMessage().find("for 1 seconds"), std::string::npos) << watch->endMessage();
    EXPECT_EQ(watch->shownFrame(), 30) << "all it had, the last 20 frames too";
}

} // namespace
} // namespace quorvane::net
