// Spectators without a network library: what the host's hub sends each spectator and what it
// takes from it, what the spectator's feed takes from the host, and the two over a simulated
// link that loses, repeats and reorders packets.
#include "net/watch_feed.h"
#include "net/watch_hub.h"
#include "tests/support/sim_link.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quorvane::net {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Tests the host-side hub that sends each spectator match announcements and batches of confirmed
// inputs, and the spectator-side feed that assembles them. The hub is fed through beginMatch,
// addFrame and endMatch, then produces messages and dropped spectators on each update(now), and
// judges incoming spectator bytes in heard. The feed takes decoded messages, reports each as
// taken, ignored or bad, collects matches and offers acks. The last test wires both together over
// simulated links in each direction to check delivery end to end.
constexpr SpectatorId one = 11, two = 22;

// Inputs are a pure function of the frame, so any frame's expected value can be recomputed; frame
// 3 gives 21 here and 44 for player 2.
InputBits p1At(int frame) {
    return static_cast<InputBits>(frame * 7 % 512);
}
InputBits p2At(int frame) {
    return static_cast<InputBits>((frame * 13 + 5) % 512);
}

// Numbers each new frame by hub.frames() at that moment, so repeated calls continue where the hub
// left off.
void addFrames(WatchHub& hub, int n) {
    for (int i = 0; i < n; ++i) {
        const int f = hub.frames();
        hub.addFrame(p1At(f), p2At(f));
    }
}

// Runs one hub update and keeps only the sends; any drops are discarded.
std::vector<WatchHub::Send> sendsAt(WatchHub& hub, Time now) {
    std::vector<WatchHub::Send> sends;
    std::vector<WatchHub::Dropped> dropped;
    hub.update(now, sends, dropped);
    return sends;
}

// Keeps only input batches and checks that each travels unreliably; other messages, such as the
// match announcement, are skipped.
std::vector<WatchInputs> inputsOf(const std::vector<WatchHub::Send>& sends) {
    std::vector<WatchInputs> out;
    for (const auto& s : sends)
        if (const auto* m = std::get_if<WatchInputs>(&s.message)) {
            EXPECT_FALSE(s.reliable);
            out.push_back(*m);
        }
    return out;
}

TEST(WatchHubTest, ANewSpectatorHearsOfTheMatchThenABoundedShareOfItsFramesFromItsAck) {
    WatchHub hub;
    const Time t0{};
    ASSERT_TRUE(hub.add(one, t0));
    // Before beginMatch the spectator is owed nothing, so an update yields no sends.
    EXPECT_TRUE(sendsAt(hub, t0).empty()) << "no match yet: nothing to say";
    hub.beginMatch(1, 2, 77);
    addFrames(hub, 1000);

    // After 1000 frames, the first update leads with the reliable match announcement and then
    // input packets starting at frame 0.
    const auto first = sendsAt(hub, t0);
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(first[0].reliable);
    EXPECT_EQ(std::get<WatchMatch>(first[0].message), (WatchMatch{1, 2, 77}));
    const auto packets = inputsOf(first);
    ASSERT_EQ(packets.size(), 3u) << "at most three packets at a time";
    for (std::size_t i = 0; i < packets.size(); ++i) {
        // Packets are contiguous and full: packet i starts at i times the per-packet maximum.
        EXPECT_EQ(packets[i].firstFrame, i * maxWatchInputsPerPacket);
        EXPECT_EQ(packets[i].count, maxWatchInputsPerPacket);
        EXPECT_EQ(packets[i].confirmed, 1000u);
        EXPECT_FALSE(packets[i].over);
        // Samples frame 5 of each packet, index 0 for player 1 and 1 for player 2, against the
        // generators.
        EXPECT_EQ(packets[i].inputs[5][0], p1At(static_cast<int>(packets[i].firstFrame) + 5));
        EXPECT_EQ(packets[i].inputs[5][1], p2At(static_cast<int>(packets[i].firstFrame) + 5));
    }
    // At 10 ms no new batch goes out; by 35 ms the unacknowledged frames are sent again from 0.
    EXPECT_TRUE(sendsAt(hub, t0 + 10ms).empty()) << "nothing more before the interval";

    // Nothing acknowledged: the same frames again; acknowledged: from there on.
    EXPECT_EQ(inputsOf(sendsAt(hub, t0 + 35ms)).front().firstFrame, 0u);
    // The ack names match 1 and frame count 64, and the next batch starts from there.
    EXPECT_EQ(hub.heard(one, encode(WatchAck{1, 64}), t0 + 40ms), SpectatorDrop::none);
    EXPECT_EQ(hub.acknowledged(one), 64);
    const auto after = inputsOf(sendsAt(hub, t0 + 70ms));
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after.front().firstFrame, 64u);

    // Caught up: one short packet now and then, saying where the host is and the end.
    EXPECT_EQ(hub.heard(one, encode(WatchAck{1, 160}), t0 + 80ms), SpectatorDrop::none);
    hub.endMatch();
    Time t = t0 + 80ms;
    int acked = 160;
    // Each round acks the furthest frame received, firstFrame plus count; a packet starting at 160
    // with count 10 would raise the ack to 170. Forty rounds of 35 ms must be enough to reach
    // 1000.
    for (int round = 0; round < 40 && acked < 1000; ++round) {
        t += 35ms;
        for (const WatchInputs& m : inputsOf(sendsAt(hub, t)))
            acked = std::max(acked, static_cast<int>(m.firstFrame + m.count));
        hub.heard(one, encode(WatchAck{1, static_cast<std::uint32_t>(acked)}), t);
    }
    EXPECT_EQ(acked, 1000);
    EXPECT_TRUE(hub.caughtUp());
    // Once caught up, the hub is silent at 35 ms, and by 260 ms sends a single empty packet at
    // frame 1000 marking the match over.
    EXPECT_TRUE(sendsAt(hub, t + 35ms).empty()) << "caught up: the idle pace";
    const auto idle = inputsOf(sendsAt(hub, t + 260ms));
    ASSERT_EQ(idle.size(), 1u);
    EXPECT_EQ(idle[0].count, 0);
    EXPECT_EQ(idle[0].firstFrame, 1000u);
    EXPECT_TRUE(idle[0].over);
}

// Each case is one packet from a spectator that was sent frames 0 to 95 of match 2 (and was on
// match 1 before), with a hub that drops at the first bad packet.
TEST(WatchHubTest, ASpectatorsPacketsCanOnlyMoveItsOwnAckWithinWhatItWasSent) {
    // ackAfter is checked only when the packet is not refused.
    struct Case {
        const char* what;
        Bytes bytes;
        bool refused;
        int ackAfter;
    };
    // A one-frame player input message, something a spectator must never send.
    Inputs inputs;
    inputs.count = 1;
    const Case cases[] = {
        {"an ack of some frames", encode(WatchAck{2, 50}), false, 50},
        {"an ack of every frame sent", encode(WatchAck{2, 96}), false, 96},
        {"an ack older than the last", encode(WatchAck{2, 10}), false, 40},
        {"a late ack of the match before", encode(WatchAck{1, 3}), false, 40},
        {"an ack past the frames sent", encode(WatchAck{2, 97}), true, 40},
        {"an ack far past them", encode(WatchAck{2, maxFrameNumber}), true, 40},
        {"an ack of a later match", encode(WatchAck{3, 1}), true, 40},
        {"an ack of a match long gone", encode(WatchAck{maxMatchNumber, 1}), true, 40},
        {"a hello", encode(Hello{protocolVersion, "v.1"}), true, 40},
        {"a watch again", encode(Watch{protocolVersion, "v.1"}), true, 40},
        {"a player's inputs", encode(inputs), true, 40},
        {"a rematch question", encode(RematchAsk{2, AfterMatchChoice::keepSides}), true, 40},
        {"garbage", Bytes{0x51, 3, 13, 2}, true, 40},
        {"nothing", Bytes{}, true, 40},
    };
    for (const Case& c : cases) {
        SpectatorLimits limits;
        // A limit of 1 makes the first bad packet drop the spectator, so refused cases show as a
        // drop.
        limits.badPacketLimit = 1;
        WatchHub hub(limits);
        const Time t0{};
        // Match 1 of ten frames is ended, sent to the new spectator and fully acked, so that match
        // counts as before.
        hub.beginMatch(1, 1, 5);
        addFrames(hub, 10);
        hub.endMatch();
        hub.add(one, t0);
        sendsAt(hub, t0);
        hub.heard(one, encode(WatchAck{1, 10}), t0);
        hub.beginMatch(2, 2, 6);
        addFrames(hub, 500);
        sendsAt(hub, t0 + 35ms); // on to match 2, frames 0 to 95 sent
        ASSERT_EQ(hub.watching(one), 2) << c.what;
        // Sets the ack to 40, so stale acks below it or for match 1 leave 40 in place, while
        // anything past frame 96 or for a later match is bad.
        hub.heard(one, encode(WatchAck{2, 40}), t0 + 40ms);
        const SpectatorDrop drop = hub.heard(one, c.bytes, t0 + 50ms);
        // A refusal must both report badPackets and remove the spectator.
        EXPECT_EQ(drop == SpectatorDrop::badPackets, c.refused) << c.what;
        EXPECT_EQ(hub.has(one), !c.refused) << c.what;
        if (!c.refused) {
            EXPECT_EQ(hub.acknowledged(one), c.ackAfter) << c.what;
        }
    }
}

TEST(WatchHubTest, BadPacketsAFloodAndSilenceDropASpectatorAndOnlyIt) {
    SpectatorLimits limits;
    limits.badPacketLimit = 8;
    limits.packetsPerSecond = 100;
    limits.silenceLimit = 2s;
    const Time t0{};
    {
        WatchHub hub(limits);
        hub.add(one, t0);
        hub.add(two, t0);
        // Seven undecodable packets are tolerated; the eighth reaches the limit and drops only
        // spectator one.
        for (int n = 1; n < 8; ++n)
            ASSERT_EQ(hub.heard(one, Bytes{1, 2, 3}, t0), SpectatorDrop::none) << n;
        EXPECT_EQ(hub.heard(one, Bytes{1, 2, 3}, t0), SpectatorDrop::badPackets);
        EXPECT_FALSE(hub.has(one));
        EXPECT_TRUE(hub.has(two));
    }
    {
        // Valid acks, but a hundred and more in a second.
        WatchHub hub(limits);
        hub.beginMatch(1, 1, 1);
        addFrames(hub, 100);
        hub.add(one, t0);
        sendsAt(hub, t0);
        SpectatorDrop drop = SpectatorDrop::none;
        int n = 0;
        // Acks arrive a microsecond apart; the loop counts calls including the one that drops.
        for (; n < 1000 && drop == SpectatorDrop::none; ++n)
            drop = hub.heard(one, encode(WatchAck{1, 5}), t0 + std::chrono::microseconds(n));
        EXPECT_EQ(drop, SpectatorDrop::badPackets);
        // 108 calls: the rate limit of 100 plus the bad-packet limit of 8.
        EXPECT_EQ(n, 100 + 8);
        // The same pace spread over seconds is fine.
        hub.add(two, t0);
        sendsAt(hub, t0 + 1s);
        // 300 acks 20 ms apart is 50 per second over six seconds, under the rate limit.
        for (int k = 0; k < 300; ++k)
            ASSERT_EQ(hub.heard(two, encode(WatchAck{1, 5}), t0 + k * 20ms), SpectatorDrop::none);
    }
    {
        // Silence counts while a spectator is owed frames, not while there is no match.
        WatchHub hub(limits);
        hub.add(one, t0);
        std::vector<WatchHub::Send> sends;
        std::vector<WatchHub::Dropped> dropped;
        // Ten seconds with no match pass without a drop despite the 2 s silence limit.
        hub.update(t0 + 10s, sends, dropped);
        EXPECT_TRUE(dropped.empty());
        hub.add(two, t0 + 10s);
        hub.beginMatch(1, 1, 1);
        addFrames(hub, 100);
        hub.update(t0 + 11s, sends, dropped); // announced now: silence counts from here
        EXPECT_TRUE(dropped.empty());
        // Over the next two seconds only spectator two acks, so spectator one passes the silence
        // limit and is the single drop.
        for (int k = 1; k <= 20; ++k) {
            hub.update(t0 + 11s + k * 100ms, sends, dropped);
            hub.heard(two, encode(WatchAck{1, 10}), t0 + 11s + k * 100ms);
        }
        ASSERT_EQ(dropped.size(), 1u);
        EXPECT_EQ(dropped[0].who, one);
        EXPECT_EQ(dropped[0].why, SpectatorDrop::silent);
        EXPECT_TRUE(hub.has(two));
    }
}

TEST(WatchHubTest, SeatsAreCountedAndNoneMeansNobodyWatches) {
    // Only the first `seats` distinct ids are accepted, and the count matches.
    for (int seats : {0, 1, 2}) {
        SpectatorLimits limits;
        limits.maxSpectators = seats;
        WatchHub hub(limits);
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(hub.add(static_cast<SpectatorId>(100 + n), Time{}), n < seats) << seats;
        EXPECT_EQ(hub.count(), seats);
        // Re-adding an id already seated is refused; with zero seats the add fails anyway.
        EXPECT_FALSE(hub.add(100, Time{}) && seats > 0) << "nobody sits twice";
    }
}

// The spectator's feed: one valid sequence, then each case one message after it.
TEST(WatchFeedTest, WhatContradictsTheHostsWordsIsBadWhatComesLateIsLetBe) {
    // Builds a batch from the generators; a nonzero change XORs player 2's bits, forging frames
    // that contradict ones already held.
    auto inputs = [](int match, int first, int count, int confirmed, bool over,
                     InputBits change = 0) {
        WatchInputs m;
        m.match = static_cast<std::uint16_t>(match);
        m.firstFrame = static_cast<std::uint32_t>(first);
        m.count = static_cast<std::uint8_t>(count);
        for (int i = 0; i < count; ++i)
            m.inputs[static_cast<std::size_t>(i)] = {
                p1At(first + i), static_cast<InputBits>(p2At(first + i) ^ change)};
        m.confirmed = static_cast<std::uint32_t>(confirmed);
        m.over = over;
        return m;
    };
    using Heard = WatchFeed::Heard;
    struct Case {
        const char* what;
        Message message;
        Heard heard;
        // Frames held in the newest match after the case's message; for a new match that is the
        // new match's zero.
        int framesAfter;
    };
    // Before each case: match 3 announced, frames 0 to 39 held of 60 confirmed.
    const Case cases[] = {
        {"the next frames", inputs(3, 40, 10, 60, false), Heard::taken, 50},
        {"frames overlapping, the same", inputs(3, 30, 20, 60, false), Heard::taken, 50},
        {"frames past a gap", inputs(3, 45, 5, 60, false), Heard::ignored, 40},
        {"an old packet", inputs(3, 0, 10, 20, false), Heard::taken, 40},
        {"the end", inputs(3, 40, 20, 60, true), Heard::taken, 60},
        {"frames changed", inputs(3, 35, 10, 60, false, 1), Heard::bad, 40},
        {"an end before the frames held", inputs(3, 30, 0, 30, true), Heard::bad, 40},
        {"an end before the frames confirmed", inputs(3, 40, 0, 50, true), Heard::bad, 40},
        {"inputs of a match not announced yet", inputs(4, 0, 5, 5, false), Heard::ignored, 40},
        {"inputs of a match before", inputs(2, 0, 5, 5, false), Heard::ignored, 40},
        {"the next match", WatchMatch{4, 1, 9}, Heard::taken, 0},
        {"the same match again", WatchMatch{3, 1, 9}, Heard::bad, 40},
        {"an earlier match", WatchMatch{1, 1, 9}, Heard::bad, 40},
        {"a welcome", Welcome{"v", 1, 2}, Heard::bad, 40},
        {"a player's inputs", Inputs{}, Heard::bad, 40},
        {"a rematch start", RematchStart{4, 1, 1}, Heard::bad, 40},
    };
    // Every case starts from the same feed: match 3 announced and frames 0 to 39 taken in two
    // batches.
    for (const Case& c : cases) {
        WatchFeed feed;
        ASSERT_EQ(feed.heard(WatchMatch{3, 2, 8}), Heard::taken);
        ASSERT_EQ(feed.heard(inputs(3, 0, 32, 60, false)), Heard::taken);
        ASSERT_EQ(feed.heard(inputs(3, 32, 8, 60, false)), Heard::taken);
        EXPECT_EQ(feed.heard(c.message), c.heard) << c.what;
        ASSERT_FALSE(feed.matches().empty());
        EXPECT_EQ(feed.matches().back().frames.size(), static_cast<std::size_t>(c.framesAfter))
            << c.what;
    }
    // Once over, the end does not move.
    WatchFeed feed;
    feed.heard(WatchMatch{1, 1, 1});
    ASSERT_EQ(feed.heard(inputs(1, 0, 10, 10, true)), Heard::taken);
    EXPECT_TRUE(feed.matches().back().complete());
    // A late batch that does not claim the end is still taken, but frames or an end beyond 10
    // contradict the end already heard.
    EXPECT_EQ(feed.heard(inputs(1, 0, 5, 5, false)), Heard::taken) << "sent before the end";
    EXPECT_EQ(feed.heard(inputs(1, 10, 1, 11, false)), Heard::bad);
    EXPECT_EQ(feed.heard(inputs(1, 10, 0, 12, true)), Heard::bad);
    const std::optional<WatchAck> ack = feed.ackDue();
    ASSERT_TRUE(ack);
    // One ack covers everything since the last, naming match 1 and all ten frames; a second call
    // has none due.
    EXPECT_EQ(*ack, (WatchAck{1, 10}));
    EXPECT_FALSE(feed.ackDue()) << "one ack for what came since the last";
}

// The hub and the feed over a link that loses, repeats and reorders: every spectator ends
// with every frame of both matches, in order, whenever it came.
TEST(WatchHubTest, OverALossyLinkEverySpectatorGetsEveryFrameOfEveryMatchInOrder) {
    struct Case {
        const char* what;
        LinkProfile link;
    };
    const Case cases[] = {
        {"a perfect link", {}},
        {"loss, repeats and reordering",
         {std::chrono::milliseconds(40), std::chrono::milliseconds(30), 0.2, 0.1, 0.2}},
        {"heavy loss", {std::chrono::milliseconds(80), std::chrono::milliseconds(10), 0.5, 0, 0.1}},
    };
    // Frames per match; at one frame every 35 ms the first match lasts 52.5 s.
    constexpr int matchFrames[] = {1500, 700};
    for (const Case& c : cases) {
        WatchHub hub;
        // Per-spectator state: its own down (hub to spectator) and up links, each seeded by
        // spectator and direction, plus matches already set aside.
        struct Watcher {
            SpectatorId id;
            std::chrono::milliseconds arrives;
            WatchFeed feed;
            std::unique_ptr<SimLink> down, up;
            std::vector<WatchedMatch> done;
            bool added = false;
        };
        std::vector<std::unique_ptr<Watcher>> watchers;
        for (int i = 0; i < 2; ++i) {
            auto w = std::make_unique<Watcher>();
            w->id = static_cast<SpectatorId>(i + 1);
            // Arriving at 30 s lands inside the 52.5 s first match.
            w->arrives = i == 0 ? 0ms : 30s; // the second arrives mid-match
            w->down = std::make_unique<SimLink>(c.link, 100 + static_cast<unsigned>(i));
            w->up = std::make_unique<SimLink>(c.link, 200 + static_cast<unsigned>(i));
            watchers.push_back(std::move(w));
        }
        Time now{};
        int match = 0;
        int played = 0;
        // Simulated 5 ms ticks, with an upper bound on run length.
        for (int step = 0; step < 200000; ++step) {
            now += 5ms;
            // The host: one frame confirmed every 35 ms; a rematch after the first match.
            if (step % 7 == 0) {
                // The rematch begins only after match 1 ends and on a tick that is a multiple of
                // 700, every 3.5 s.
                if (match == 0 || (match == 1 && hub.matchOver() && step % 700 == 0)) {
                    ++match;
                    // The second argument comes back as hostPlays, checked later as the match
                    // number.
                    hub.beginMatch(match, match, static_cast<std::uint64_t>(match));
                    played = 0;
                } else if (!hub.matchOver()) {
                    hub.addFrame(p1At(played), p2At(played));
                    if (++played == matchFrames[match - 1])
                        hub.endMatch();
                }
            }
            // A spectator is added once its arrival time has come; a refused add is retried on
            // later ticks.
            for (auto& w : watchers)
                if (!w->added && now >= Time{} + w->arrives)
                    w->added = hub.add(w->id, now);
            std::vector<WatchHub::Send> sends;
            std::vector<WatchHub::Dropped> dropped;
            hub.update(now, sends, dropped);
            ASSERT_TRUE(dropped.empty()) << c.what;
            for (const auto& s : sends) {
                // Ids 1 and 2 map to watchers 0 and 1.
                Watcher& w = *watchers[s.to - 1];
                const Bytes bytes = encode(s.message);
                // Reliable messages get retransmission through the link with a 100 ms interval;
                // input batches go lossy.
                if (s.reliable)
                    w.down->sendReliable(bytes, now, 100ms);
                else
                    w.down->send(bytes, now);
            }
            for (auto& w : watchers) {
                for (const auto& bytes : w->down->arrived(now)) {
                    const std::optional<Message> m = decode(bytes);
                    ASSERT_TRUE(m);
                    // Even repeated or reordered messages never read as bad to the feed.
                    ASSERT_NE(w->feed.heard(*m), WatchFeed::Heard::bad) << c.what;
                }
                if (const std::optional<WatchAck> ack = w->feed.ackDue())
                    w->up->send(encode(*ack), now);
                // A match held whole, with another after it, is set aside.
                while (w->feed.matches().size() > 1 && w->feed.matches().front().complete()) {
                    w->done.push_back(w->feed.matches().front());
                    w->feed.popFront();
                }
                // Acks reach the hub through the lossy up link and must never cause a drop.
                for (const auto& bytes : w->up->arrived(now))
                    ASSERT_EQ(hub.heard(w->id, bytes, now), SpectatorDrop::none) << c.what;
            }
            // Done when the second match is over, each watcher has set aside match 1, and it holds
            // match 2 complete.
            const bool allDone = match == 2 && hub.matchOver() &&
                                 std::all_of(watchers.begin(), watchers.end(), [](const auto& w) {
                                     return w->done.size() == 1 && w->feed.matches().size() == 1 &&
                                            w->feed.matches().front().complete();
                                 });
            if (allDone)
                break;
        }
        for (auto& w : watchers) {
            ASSERT_EQ(w->done.size(), 1u) << c.what << ", spectator " << w->id;
            ASSERT_EQ(w->feed.matches().size(), 1u) << c.what;
            // Appends the match still in the feed so done holds both matches in order.
            w->done.push_back(w->feed.matches().front());
            for (int m = 0; m < 2; ++m) {
                const WatchedMatch& got = w->done[static_cast<std::size_t>(m)];
                EXPECT_EQ(got.number, m + 1);
                EXPECT_EQ(got.hostPlays, m + 1);
                EXPECT_TRUE(got.complete());
                ASSERT_EQ(static_cast<int>(got.frames.size()), matchFrames[m])
                    << c.what << ", spectator " << w->id;
                // Every frame, including those sent before the second spectator arrived, must
                // match the generated inputs.
                for (int f = 0; f < matchFrames[m]; ++f)
                    ASSERT_EQ(got.frames[static_cast<std::size_t>(f)],
                              (std::array<InputBits, 2>{p1At(f), p2At(f)}))
                        << c.what << ", frame " << f;
            }
        }
    }
}

} // namespace
} // namespace quorvane::net
