// Two rollback sessions joined by a simulated network with delay, jitter, loss, duplication
// and reordering, on simulated time, driven by scripted players for whole rounds. Both must
// end in the same state, equal to a local run of the confirmed inputs.
#include "net/protocol.h"
#include "net/rollback_session.h"
#include "tests/net/reference_run.h"
#include "tests/support/sim_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace quorvane::net {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

LinkProfile link(microseconds delay, microseconds jitter, double loss = 0, double duplicate = 0,
                 double reorder = 0) {
    return LinkProfile{delay, jitter, loss, duplicate, reorder};
}

struct Plan {
    std::uint64_t seed = 1;
    LinkProfile there{};                  // host to join
    std::optional<LinkProfile> back = {}; // join to host; the same as `there` when not given
    int delay1 = defaultInputDelay;
    int delay2 = defaultInputDelay;
    microseconds joinStarts = 40ms;
    int lastFrame = 2500;
    ScriptedPlayer::Habits habits{};
};

std::unique_ptr<SimulatedMatch> makeMatch(const Plan& p) {
    SimulatedMatch::Side host, join;
    host.seed = join.seed = p.seed;
    host.config.inputDelay = p.delay1;
    join.config.inputDelay = p.delay2;
    host.config.lastFrame = join.config.lastFrame = p.lastFrame;
    host.outgoing = p.there;
    join.outgoing = p.back.value_or(p.there);
    join.startsAt = p.joinStarts;
    for (int i = 0; i < 2; ++i) {
        auto player =
            std::make_shared<ScriptedPlayer>(p.seed * 10 + static_cast<unsigned>(i), p.habits);
        (i == 0 ? host : join).player = [player](const MatchState& seen) {
            return player->next(seen);
        };
    }
    return std::make_unique<SimulatedMatch>(host, join, p.seed + 1000);
}

std::array<int, 3> countCues(const std::vector<Cue>& cues) {
    std::array<int, 3> n{};
    for (Cue c : cues)
        ++n[static_cast<std::size_t>(static_cast<int>(c) - 1)];
    return n;
}

std::array<int, 3> countCues(const std::vector<int>& cues) {
    std::array<int, 3> n{};
    for (int c : cues)
        ++n[static_cast<std::size_t>(c - 1)];
    return n;
}

// Both sessions hold the same confirmed inputs and state, and a local run of those inputs
// ends in that state. Every burst is heard exactly once on each side, and no pickup or death
// is lost.
FrameInput confirmedInput(const RollbackSession& s, int frame, int player) {
    return unpackInput(s.confirmedInput(frame, player)).value_or(FrameInput{});
}

void expectAgreement(SimulatedMatch& m, std::uint64_t seed, const std::string& what) {
    RollbackSession& a = m.session(1);
    RollbackSession& b = m.session(2);
    // A match that ended on the menu may have ended a frame apart on the two machines.
    const int frames = std::min(a.confirmedFrame(), b.confirmedFrame());
    ASSERT_GT(frames, 0) << what;
    for (int f = 0; f < frames; ++f)
        for (int player = 1; player <= 2; ++player)
            ASSERT_EQ(a.confirmedInput(f, player), b.confirmedInput(f, player))
                << what << ": frame " << f << ", player " << player;
    if (a.confirmedFrame() == b.confirmedFrame()) {
        EXPECT_EQ(m.game(1).confirmedHash(), m.game(2).confirmedHash()) << what;
    }
    for (int side = 1; side <= 2; ++side) {
        RollbackSession& s = m.session(side);
        const test::ReferenceResult local =
            test::referenceRun(seed, s.confirmedFrame(),
                               [&](int f, int player) { return confirmedInput(s, f, player); });
        EXPECT_EQ(hashMatch(m.game(side).confirmedState().match), hashMatch(local.state))
            << what << ": side " << side;
        const std::array<int, 3> expected = countCues(local.cues);
        const std::array<int, 3> heard = countCues(m.output(side).cues);
        EXPECT_EQ(heard[0], expected[0]) << what << ": bursts on side " << side;
        EXPECT_GE(heard[1], expected[1]) << what << ": pickups on side " << side;
        EXPECT_GE(heard[2], expected[2]) << what << ": deaths on side " << side;
    }
}

TEST(SessionTest, BothSidesEndInTheSameStateAsTheLocalRun) {
    struct Case {
        const char* what;
        Plan plan;
    };
    const Case cases[] = {
        {"a perfect link", {.seed = 1, .there = link(0ms, 0ms)}},
        {"a local network", {.seed = 2, .there = link(2ms, 3ms)}},
        {"100 ms round trip, 20 ms jitter, 2 % loss", {.seed = 3, .there = link(50ms, 20ms, 0.02)}},
        {"a long way: 300 ms round trip", {.seed = 4, .there = link(150ms, 40ms, 0.05)}},
        {"a fifth of the packets lost", {.seed = 5, .there = link(30ms, 10ms, 0.2)}},
        {"a third of the packets twice", {.seed = 6, .there = link(30ms, 10ms, 0, 0.3)}},
        {"a third of the packets held back", {.seed = 7, .there = link(30ms, 10ms, 0, 0, 0.3)}},
        {"everything at once", {.seed = 8, .there = link(40ms, 60ms, 0.1, 0.1, 0.2)}},
        {"one way fast, the other slow",
         {.seed = 9, .there = link(5ms, 0ms), .back = link(120ms, 30ms, 0.03)}},
        {"no input delay", {.seed = 10, .there = link(40ms, 20ms, 0.02), .delay1 = 0, .delay2 = 0}},
        {"the longest input delay",
         {.seed = 11, .there = link(40ms, 20ms, 0.02), .delay1 = 8, .delay2 = 8}},
        {"delays that differ",
         {.seed = 12, .there = link(40ms, 20ms, 0.02), .delay1 = 0, .delay2 = 8}},
        {"the joiner starts late", {.seed = 13, .there = link(20ms, 5ms), .joinStarts = 700ms}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SimulatedMatch> m = makeMatch(c.plan);
        ASSERT_TRUE(m->run(std::chrono::minutes(10))) << c.what;
        for (int side = 1; side <= 2; ++side) {
            // A match may end by itself (its fifth round won, or given up on the pause).
            const RollbackSession& s = m->session(side);
            if (s.ended()) {
                EXPECT_TRUE(s.endReason() == SessionEnd::matchOver ||
                            s.endReason() == SessionEnd::quitToMenu)
                    << c.what << ": ";
            } else {
                EXPECT_EQ(s.frame(), c.plan.lastFrame) << c.what;
            }
            EXPECT_EQ(s.stats().invalidPackets, 0) << c.what;
            EXPECT_GT(s.stats().checksCompared, 0) << c.what;
        }
        expectAgreement(*m, c.plan.seed, c.what);
    }
}

TEST(SessionTest, ManyRandomMatchesOnRandomLinksAgree) {
    MatchRandom pick(77);
    auto ms = [&](int most) { return microseconds(1000 * pick.draw(most + 1)); };
    for (std::uint64_t seed = 100; seed < 124; ++seed) {
        Plan p;
        p.seed = seed;
        p.there = link(ms(150), ms(60), pick.draw(11) / 100.0, pick.draw(11) / 100.0,
                       pick.draw(21) / 100.0);
        p.back = link(ms(150), ms(60), pick.draw(11) / 100.0, pick.draw(11) / 100.0,
                      pick.draw(21) / 100.0);
        p.delay1 = pick.draw(9);
        p.delay2 = pick.draw(9);
        p.joinStarts = ms(500);
        p.lastFrame = 1500;
        p.habits.pauseChance = 1.0 / 500;
        p.habits.quitChance = 0.05;
        std::unique_ptr<SimulatedMatch> m = makeMatch(p);
        const std::string what = "seed " + std::to_string(seed);
        ASSERT_TRUE(m->run(std::chrono::minutes(10))) << what;
        for (int side = 1; side <= 2; ++side)
            EXPECT_NE(m->session(side).endReason(), SessionEnd::desync) << what;
        expectAgreement(*m, seed, what);
    }
}

TEST(SessionTest, SoundsAreNeitherRepeatedNorLostByRollbacks) {
    // No input delay and a slow, jittery link: almost every frame of the other player is
    // guessed, and many frames with bursts in them are played two or more times.
    Plan p;
    p.seed = 31;
    p.there = link(60ms, 80ms, 0.05, 0.05, 0.1);
    p.delay1 = p.delay2 = 0;
    p.lastFrame = 4000;
    p.habits.bombChance = 1.0 / 10;
    std::unique_ptr<SimulatedMatch> m = makeMatch(p);
    ASSERT_TRUE(m->run(std::chrono::minutes(10)));
    for (int side = 1; side <= 2; ++side)
        EXPECT_GT(m->session(side).stats().rollbacks, 300) << side;
    expectAgreement(*m, p.seed, "many rollbacks");
    // A death or a pickup may be heard for a guess the real input did not repeat, but never
    // twice for one event: the extra ones are few beside the rollbacks.
    const test::ReferenceResult local =
        test::referenceRun(p.seed, m->session(1).confirmedFrame(), [&](int f, int player) {
            return confirmedInput(m->session(1), f, player);
        });
    const std::array<int, 3> expected = countCues(local.cues);
    for (int side = 1; side <= 2; ++side) {
        const std::array<int, 3> heard = countCues(m->output(side).cues);
        EXPECT_LE(heard[1] + heard[2], expected[1] + expected[2] + 5) << side;
    }
}

TEST(SessionTest, TheFrameIsDrawnOncePerFramePlayed) {
    Plan p;
    p.seed = 41;
    p.there = link(50ms, 20ms, 0.02);
    std::unique_ptr<SimulatedMatch> m = makeMatch(p);
    ASSERT_TRUE(m->run(std::chrono::minutes(10)));
    for (int side = 1; side <= 2; ++side) {
        const RecordingOutput& out = m->output(side);
        const SessionStats& stats = m->session(side).stats();
        EXPECT_LE(out.frames, stats.frames) << side;
        EXPECT_GT(out.frames, stats.frames / 2) << side;
        // One header per round dealt, the first one included.
        const MatchState& st = m->game(side).currentState();
        EXPECT_GE(out.headers, 1 + st.wins1 + st.wins2) << side;
        EXPECT_LE(out.headers, out.banners + 1) << side;
    }
}

TEST(SessionTest, APeerThatFallsBehindIsWaitedFor) {
    Plan p;
    p.seed = 51;
    p.there = link(20ms, 5ms);
    p.lastFrame = 1200;
    std::unique_ptr<SimulatedMatch> m = makeMatch(p);
    ASSERT_FALSE(m->run(5s));
    // The joiner's packets stop for two seconds: the host plays 15 frames past the joiner's
    // last input, and no further.
    m->silence(2, true);
    for (auto t = 5100ms; t <= 7s; t += 100ms) {
        ASSERT_FALSE(m->run(t));
        RollbackSession& host = m->session(1);
        EXPECT_LE(host.frame() - host.confirmedFrame(), maxPrediction) << t.count();
    }
    EXPECT_GT(m->session(1).stats().waits, 0);
    m->silence(2, false);
    ASSERT_TRUE(m->run(std::chrono::minutes(2)));
    EXPECT_FALSE(m->session(1).ended());
    EXPECT_FALSE(m->session(2).ended());
    expectAgreement(*m, p.seed, "after the wait");
}

TEST(SessionTest, TheTwoMachinesKeepInStep) {
    // The joiner starts 300 ms (more than 8 frames) after the host. The host slows a little
    // until the two play the same frame at the same moment, give or take one.
    Plan p;
    p.seed = 61;
    p.there = link(40ms, 10ms, 0.02);
    p.joinStarts = 300ms;
    p.lastFrame = -1;
    p.habits.pauseChance = 0;
    std::unique_ptr<SimulatedMatch> m = makeMatch(p);
    ASSERT_FALSE(m->run(10s));
    const int waitsAt10 = m->session(1).stats().waits + m->session(2).stats().waits;
    for (auto t = 10s; t <= 40s; t += 1s) {
        ASSERT_FALSE(m->run(t));
        if (m->session(1).ended() || m->session(2).ended())
            break;
        EXPECT_LE(std::abs(m->session(1).frame() - m->session(2).frame()), 1) << t.count();
    }
    EXPECT_EQ(m->session(1).stats().waits + m->session(2).stats().waits, waitsAt10)
        << "once in step, nobody waits";
}

TEST(SessionTest, ASilentPeerEndsTheMatchAfterFiveSeconds) {
    Plan p;
    p.seed = 71;
    p.there = link(30ms, 10ms);
    p.lastFrame = -1;
    p.habits.pauseChance = 0;
    std::unique_ptr<SimulatedMatch> m = makeMatch(p);
    ASSERT_FALSE(m->run(10s));
    m->silence(2, true);
    // Its last packet left just before 10 s and arrived about 35 ms later.
    ASSERT_FALSE(m->run(14900ms));
    EXPECT_FALSE(m->session(1).ended());
    ASSERT_FALSE(m->run(15100ms));
    EXPECT_EQ(m->session(1).endReason(), SessionEnd::peerSilent);
    EXPECT_EQ(m->session(1).silenceLimitSet(), 5s);
    // The silent side hears nothing more once the host has stopped, and stops in turn.
    ASSERT_TRUE(m->run(30s));
    EXPECT_EQ(m->session(2).endReason(), SessionEnd::peerSilent);
}

TEST(SessionTest, AWelcomeSlowToArriveDoesNotEndTheHostsWait) {
    // The host's frames start as it sends its welcome; on a lossy link the transport may need
    // several resends before the joiner has it and can send anything. Until the joiner's first
    // progress the host waits three silence limits, not one.
    Plan p;
    p.seed = 73;
    p.there = link(30ms, 10ms);
    p.lastFrame = 600;
    p.habits.pauseChance = 0;
    p.joinStarts = 8s;
    std::unique_ptr<SimulatedMatch> m = makeMatch(p);
    ASSERT_TRUE(m->run(60s));
    EXPECT_FALSE(m->session(1).ended());
    EXPECT_EQ(m->session(1).confirmedFrame(), 600);
    EXPECT_EQ(m->game(1).confirmedHash(), m->game(2).confirmedHash());

    // A joiner that never comes is given up after those three limits.
    p.joinStarts = 40s;
    m = makeMatch(p);
    ASSERT_FALSE(m->run(14900ms));
    EXPECT_FALSE(m->session(1).ended());
    ASSERT_FALSE(m->run(15100ms));
    EXPECT_EQ(m->session(1).endReason(), SessionEnd::peerSilent);
}

TEST(SessionTest, PacketsThatBringNothingNewDoNotKeepAStuckMatchAlive) {
    Plan p;
    p.seed = 72;
    p.there = link(30ms, 10ms);
    p.lastFrame = -1;
    p.habits.pauseChance = 0;
    std::unique_ptr<SimulatedMatch> m = makeMatch(p);
    ASSERT_FALSE(m->run(3s));
    // The joiner's game stops playing but keeps sending valid packets with no new inputs and
    // no new acknowledgement, one a frame.
    m->silence(2, true);
    Inputs empty;
    empty.frame = static_cast<std::uint32_t>(m->session(2).frame());
    const std::vector<std::uint8_t> nothingNew = encode(empty);
    RollbackSession& host = m->session(1);
    bool stalledSeen = false;
    for (auto t = 3035ms; t < 12s && !host.ended(); t += 35ms) {
        m->run(t);
        m->inject(1, nothingNew);
        stalledSeen = stalledSeen || host.stalled(Time{} + m->elapsed());
    }
    EXPECT_TRUE(stalledSeen) << "the window is told that the match stands still";
    EXPECT_EQ(host.endReason(), SessionEnd::peerSilent);
    EXPECT_EQ(host.stats().invalidPackets, 0);
    // The last progress came just before 3 s; the end comes 5 seconds after it.
    EXPECT_GE(m->elapsed(), 7900ms);
    EXPECT_LE(m->elapsed(), 8200ms);
}

TEST(SessionTest, TheHandshakeSucceedsOnLinksThatReorderAndLose) {
    // The host starts its frames as it sends the welcome; its first inputs may overtake the
    // welcome. Links of 10 to 70 ms each way (40 +- 30), up to 20 % loss, some held back.
    int failed = 0, slow = 0;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        SimulatedMatch::Side host, join;
        host.seed = join.seed = seed;
        host.config.lastFrame = join.config.lastFrame = 150;
        const double loss = static_cast<double>(seed % 5) * 0.05;
        host.outgoing = join.outgoing = link(10ms, 60ms, loss, 0, 0.1);
        join.awaitsWelcome = true;
        SimulatedMatch m(host, join, seed);
        const bool done = m.run(60s);
        if (m.handshakeFailed() || !done) {
            ++failed;
            continue;
        }
        EXPECT_EQ(m.session(1).confirmedFrame(), 150) << seed;
        EXPECT_EQ(m.session(2).confirmedFrame(), 150) << seed;
        EXPECT_EQ(m.game(1).confirmedHash(), m.game(2).confirmedHash()) << seed;
        slow += m.welcomedAt() > 2s;
    }
    EXPECT_EQ(failed, 0) << "of 40 handshakes";
    EXPECT_EQ(slow, 0) << "welcomes that took more than 2 seconds";
}

TEST(SessionTest, AGuessCarriesTheOtherPlayersControlsButNotTheirScreenKeys) {
    struct NoWire final : PacketSender {
        void sendPacket(std::span<const std::uint8_t>) override {}
    } wire;
    RecordingOutput out;
    SessionConfig config;
    config.inputDelay = 0;
    config.heldBits = heldRecordBits;
    constexpr std::uint64_t seed = 9;
    OnlineMatch game(out, out);
    game.begin(seed);
    RollbackSession session(config, game, wire);
    const auto update = [&](Time at) {
        session.update(at, 0);
        game.present();
    };
    Time now{};
    session.start(now);

    // The joiner's inputs up to frame 10: walking, and Esc at frame 10.
    constexpr int k = 10;
    PlayerCommand walk;
    walk.left = walk.up = true; // out of the joiner's corner
    Inputs in;
    in.count = k + 1;
    in.inputs[k] = packInput(FrameInput{walk, screenEscape});
    in.frame = k + 1;
    session.receive(encode(in), now);
    for (int f = 0; f <= k; ++f, now += 35ms)
        update(now);
    ASSERT_EQ(game.currentState().screen, Screen::paused);
    // The host resumes at once; the joiner's next frames are not known yet: guessed.
    session.addToNextInput(packInput(FrameInput{{}, screenEnter}));
    for (int f = k + 1; f < k + 8; ++f, now += 35ms)
        update(now);
    ASSERT_EQ(session.frame(), k + 8);

    // What the guessed frames must be: the joiner still walking, and no Esc of theirs again.
    OnlineGame expected(seed), idle(seed);
    for (int f = 0; f < k + 8; ++f) {
        const FrameInput host{PlayerCommand{}, std::uint8_t(f == k + 1 ? screenEnter : 0)};
        const FrameInput joiner{f < k ? PlayerCommand{} : walk,
                                std::uint8_t(f == k ? screenEscape : 0)};
        expected.step(host, joiner);
        idle.step(host, f <= k ? joiner : FrameInput{});
    }
    ASSERT_NE(hashMatch(expected.match()), hashMatch(idle.match()))
        << "the walk must show in the guessed frames";
    EXPECT_EQ(game.currentState().screen, Screen::battle) << "the pause must not come back";
    EXPECT_EQ(out.pauseBands, 1);
    EXPECT_EQ(hashMatch(game.currentState()), hashMatch(expected.match()));
}

TEST(SessionTest, PacketsThatFailTheChecksAreDroppedAndCounted) {
    Plan p;
    p.seed = 81;
    p.there = link(30ms, 10ms);
    p.lastFrame = 1500;
    std::unique_ptr<SimulatedMatch> m = makeMatch(p);
    ASSERT_FALSE(m->run(10s));
    RollbackSession& host = m->session(1);
    const int f = host.frame();
    const int known = host.confirmedFrame(); // every input of the joiner below it is known
    ASSERT_GT(known, 20);
    auto inputs = [&](auto change) {
        Inputs in;
        in.firstFrame = static_cast<std::uint32_t>(known - 3);
        in.count = 3;
        for (int i = 0; i < 3; ++i)
            in.inputs[static_cast<std::size_t>(i)] = host.confirmedInput(known - 3 + i, 2);
        in.received = static_cast<std::uint32_t>(f);
        in.frame = static_cast<std::uint32_t>(known);
        change(in);
        return encode(in);
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"noise", {0x13, 0x37, 0x00, 0xFF}},
        {"a hello", encode(Hello{protocolVersion, "v.1.1"})},
        {"a welcome", encode(Welcome{"v.1.1", 5})},
        {"a refusal", encode(Refuse{protocolVersion, RefuseReason::busy, "v.1.1"})},
        {"inputs after a gap", inputs([&](Inputs& in) { in.firstFrame = f + 30; })},
        {"a known input changed", inputs([](Inputs& in) { in.inputs[1] ^= 16; })},
        {"inputs received that were never sent", inputs([&](Inputs& in) { in.received = f + 50; })},
        {"a frame far ahead", inputs([&](Inputs& in) { in.frame = f + 1000; })},
        {"a check between seconds", inputs([](Inputs& in) {
             in.checkFrame = 29;
             in.checkHash = 1;
         })},
        {"a check far ahead", inputs([&](Inputs& in) {
             in.checkFrame = checkInterval * 1000;
             in.checkHash = 1;
         })},
    };
    std::int64_t counted = host.stats().invalidPackets;
    for (const Case& c : cases) {
        m->inject(1, c.bytes);
        EXPECT_EQ(host.stats().invalidPackets, ++counted) << c.what;
        EXPECT_FALSE(host.ended()) << c.what;
    }
    // A valid repeat of known inputs is no fault.
    m->inject(1, inputs([](Inputs&) {}));
    EXPECT_EQ(host.stats().invalidPackets, counted);
    // Nor is a packet without inputs, and whatever first frame it names, it brings none.
    const int confirmedBefore = host.confirmedFrame();
    m->inject(1, inputs([&](Inputs& in) {
                  in.count = 0;
                  in.firstFrame = static_cast<std::uint32_t>(f + 30);
              }));
    EXPECT_EQ(host.stats().invalidPackets, counted);
    host.update(Time{} + m->elapsed(), 0);
    EXPECT_EQ(host.confirmedFrame(), confirmedBefore);

    ASSERT_TRUE(m->run(std::chrono::minutes(2)));
    EXPECT_FALSE(host.ended());
    expectAgreement(*m, p.seed, "after the hostile packets");
}

TEST(SessionTest, APeerThatKeepsSendingGarbageEndsTheMatch) {
    Plan p;
    p.seed = 82;
    p.there = link(30ms, 10ms);
    p.lastFrame = -1;
    std::unique_ptr<SimulatedMatch> m = makeMatch(p);
    ASSERT_FALSE(m->run(3s));
    MatchRandom noise(5);
    for (int i = 0; i < invalidPacketLimit; ++i) {
        EXPECT_FALSE(m->session(1).ended()) << i;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(noise.draw(200)));
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(noise.draw(256));
        m->inject(1, bytes);
    }
    EXPECT_EQ(m->session(1).endReason(), SessionEnd::badPeer);
}

TEST(SessionTest, DifferentStatesStopBothMatches) {
    // Two machines dealt different arenas: the first check, a second into the match, differs.
    SimulatedMatch::Side host, join;
    host.seed = 1;
    join.seed = 2;
    host.outgoing = join.outgoing = link(30ms, 10ms);
    SimulatedMatch m(host, join, 3);
    ASSERT_TRUE(m.run(10s));
    for (int side = 1; side <= 2; ++side) {
        EXPECT_EQ(m.session(side).endReason(), SessionEnd::desync) << side;
        EXPECT_EQ(m.session(side).desyncFrame(), 28) << side;
    }
}

// A player that presses given screen keys at given frames of its own and holds nothing.
std::function<FrameInput(const MatchState&)>
pressAt(std::vector<std::pair<int, std::uint8_t>> keys) {
    auto frame = std::make_shared<int>(0);
    return [frame, keys](const MatchState&) {
        FrameInput in;
        for (const auto& [at, k] : keys)
            if (at == *frame)
                in.screenKeys |= k;
        ++*frame;
        return in;
    };
}

TEST(SessionTest, EitherPlayersScreenKeysActOnBothMachines) {
    SimulatedMatch::Side host, join;
    host.seed = join.seed = 91;
    host.outgoing = join.outgoing = link(50ms, 20ms, 0.02);
    // The joiner pauses, the host resumes; the host pauses, the joiner gives up.
    join.player = pressAt({{100, screenEscape}, {400, screenF10}});
    host.player = pressAt({{200, screenEnter}, {300, screenEscape}});
    SimulatedMatch m(host, join, 4);
    ASSERT_TRUE(m.run(1min));
    for (int side = 1; side <= 2; ++side) {
        const RollbackSession& s = m.session(side);
        EXPECT_EQ(s.endReason(), SessionEnd::quitToMenu) << side;
        EXPECT_EQ(m.game(side).confirmedState().menuBy, 2) << side;
        EXPECT_EQ(m.output(side).pauseBands, 2) << side;
    }
    expectAgreement(m, 91, "screen keys");
    // The pause lasted from the joiner's Esc to the host's Enter on both machines: the match
    // ticked through exactly the frames outside it.
    const RollbackSession& s = m.session(1);
    int escape = -1, enter = -1;
    for (int f = 0; f < s.confirmedFrame(); ++f) {
        if (confirmedInput(s, f, 2).screenKeys & screenEscape)
            escape = f;
        if (confirmedInput(s, f, 1).screenKeys & screenEnter)
            enter = f;
    }
    ASSERT_GE(escape, 0);
    ASSERT_GT(enter, escape);
    EXPECT_EQ(escape, 100 + defaultInputDelay) << "a key acts its input delay later";
}

TEST(SessionTest, AWonMatchEndsBothSides) {
    Plan p;
    p.seed = 3;
    p.there = link(50ms, 20ms, 0.02);
    p.lastFrame = -1;
    p.habits.pauseChance = 0;
    std::unique_ptr<SimulatedMatch> m = makeMatch(p);
    ASSERT_TRUE(m->run(std::chrono::hours(1)));
    const MatchState& st = m->game(1).currentState();
    for (int side = 1; side <= 2; ++side) {
        EXPECT_EQ(m->session(side).endReason(), SessionEnd::matchOver) << side;
        EXPECT_EQ(m->game(side).confirmedState().match.wins1, st.wins1) << side;
    }
    EXPECT_TRUE(st.wins1 == 5 || st.wins2 == 5);
    // Under each banner the clock the round's last frame showed, never the one that has run
    // past 0:00.
    for (int side = 1; side <= 2; ++side) {
        EXPECT_GE(m->output(side).banners, 5) << side;
        for (const auto& [min, sec] : m->output(side).bannerClocks) {
            EXPECT_GE(min, 0) << side;
            EXPECT_TRUE(sec >= 0 && sec <= 59) << side;
        }
    }
    expectAgreement(*m, p.seed, "a whole match");
}

// Two sessions whose packets reach each other at once, driven by hand.
struct DirectPair {
    struct Wire final : PacketSender {
        void sendPacket(std::span<const std::uint8_t> bytes) override {
            if (to != nullptr)
                to->receive(bytes, *now);
        }
        RollbackSession* to = nullptr;
        const Time* now = nullptr;
    };
    explicit DirectPair(std::uint64_t seed) {
        SessionConfig c1, c2;
        c2.localPlayer = 2;
        game1.begin(seed);
        game2.begin(seed);
        a = std::make_unique<RollbackSession>(c1, game1, wireA);
        b = std::make_unique<RollbackSession>(c2, game2, wireB);
        wireA.to = b.get();
        wireB.to = a.get();
        wireA.now = wireB.now = &now;
        a->start(now);
        b->start(now);
    }
    Time now{};
    RecordingOutput out1, out2;
    OnlineMatch game1{out1, out1}, game2{out2, out2};
    Wire wireA, wireB;
    std::unique_ptr<RollbackSession> a, b;
};

TEST(SessionTest, ALateCallPlaysAtMostEightFramesAndDropsTheRest) {
    DirectPair pair(5);
    for (int i = 0; i < 100; ++i) {
        pair.now += 35ms;
        pair.a->update(pair.now, {});
        pair.b->update(pair.now, {});
    }
    const int before = pair.a->frame();
    // The host's program was held up for half a second (14 frames fell due).
    pair.now += 500ms;
    pair.a->update(pair.now, {});
    EXPECT_EQ(pair.a->frame() - before, maxCatchUp);
    EXPECT_GT(pair.a->stats().droppedFrames, 0);
    // From then on one frame every 35 ms again, not a burst to make up the rest.
    pair.now += 35ms;
    pair.b->update(pair.now, {});
    pair.a->update(pair.now, {});
    EXPECT_EQ(pair.a->frame() - before, maxCatchUp + 1);
    EXPECT_FALSE(pair.a->ended());
    EXPECT_FALSE(pair.b->ended());
}

TEST(SessionTest, LeavingEndsTheSession) {
    Plan p;
    p.seed = 5;
    std::unique_ptr<SimulatedMatch> m = makeMatch(p);
    ASSERT_FALSE(m->run(2s));
    m->session(1).peerLeft();
    EXPECT_EQ(m->session(1).endReason(), SessionEnd::peerLeft);
    const int frame = m->session(1).frame();
    ASSERT_FALSE(m->run(3s));
    EXPECT_EQ(m->session(1).frame(), frame) << "an ended session plays nothing more";
}

// A game the session knows nothing of: a counter that adds both players' inputs every frame,
// and writes down every request it gets.
class CountingGame final : public SessionGame {
  public:
    void saveState(int frame) override {
        saved[static_cast<std::size_t>(frame) % savedFrames] = total;
        log.push_back("save " + std::to_string(frame));
    }
    void loadState(int frame) override {
        total = saved[static_cast<std::size_t>(frame) % savedFrames];
        log.push_back("load " + std::to_string(frame));
    }
    void advanceFrame(int frame, const FrameInputs& in, bool again) override {
        total = total * 31 + in.bits[0] * 7 + in.bits[1];
        log.push_back("advance " + std::to_string(frame) + " " + std::to_string(in.bits[0]) +
                      (in.confirmed[0] ? "" : "?") + " " + std::to_string(in.bits[1]) +
                      (in.confirmed[1] ? "" : "?") + (again ? " again" : ""));
    }
    std::uint64_t checksum(int) override { return 0; }
    SessionEnd confirmed(int frame) override {
        log.push_back("confirmed " + std::to_string(frame));
        return frame >= endAt ? SessionEnd::matchOver : SessionEnd::none;
    }
    std::uint64_t total = 0;
    std::array<std::uint64_t, savedFrames> saved{};
    std::vector<std::string> log;
    int endAt = 1000;
};

TEST(SessionTest, DrivesAGameItKnowsNothingOfBySaveLoadAndAdvance) {
    struct NoWire final : PacketSender {
        void sendPacket(std::span<const std::uint8_t>) override {}
    } wire;
    CountingGame game;
    SessionConfig config;
    config.inputDelay = 0;
    config.heldBits = 0x0F; // a guess repeats the low four bits
    RollbackSession session(config, game, wire);
    Time now{};
    session.start(now);
    // Frames 0 to 2 on guesses: nothing of the other side is known yet.
    for (int f = 0; f < 3; ++f, now += 35ms)
        session.update(now, static_cast<InputBits>(f + 1));
    // The other side's inputs for frames 0 and 1 come: 0 as guessed, 1 not (0x13: the guess
    // from it keeps only 0x03).
    Inputs in;
    in.count = 2;
    in.inputs = {0, 0x13};
    in.frame = 2;
    session.receive(encode(in), now);
    session.update(now, 4);
    const std::vector<std::string> expected = {
        "save 0", "advance 0 1 0?", "save 1", "advance 1 2 0?", "save 2", "advance 2 3 0?",
        // The rollback: back to the state before frame 1, frames 1 and 2 played again (2 on
        // the new guess), then the frame that has fallen due.
        "load 1", "save 1", "advance 1 2 19 again", "save 2", "advance 2 3 3? again", "save 3",
        "advance 3 4 3?", "confirmed 2"};
    EXPECT_EQ(game.log, expected);

    // The state is the game's own: what it was asked for, and nothing else.
    std::uint64_t total = 0;
    for (const auto& [a, b] : {std::pair{1, 0}, {2, 19}, {3, 3}, {4, 3}})
        total = total * 31 + static_cast<std::uint64_t>(a * 7 + b);
    EXPECT_EQ(game.total, total);
    EXPECT_EQ(session.confirmedInput(1, 2), 0x13);

    // The game ends the match on a confirmed frame; the session stops playing.
    game.endAt = 3;
    in.firstFrame = 2;
    in.count = 2;
    in.inputs = {3, 3};
    in.frame = 4;
    session.receive(encode(in), now);
    session.update(now, 0);
    EXPECT_EQ(session.endReason(), SessionEnd::matchOver);
    EXPECT_TRUE(session.endedByTheGame());
    const std::size_t requests = game.log.size();
    session.update(now + 1s, 0);
    EXPECT_EQ(game.log.size(), requests) << "an ended match is not played";
}

} // namespace
} // namespace quorvane::net
