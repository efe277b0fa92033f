// quorvane-net-measure: the online play's goals, measured on the simulated network (simulated
// time, so the figures are the same on every machine and every run), and optionally over real
// ENet on the loopback interface.
//
//   quorvane-net-measure [--matches N] [--frames N] [--random-matches N] [--enet SECONDS]
//
// 1. The reference link: 100 ms round trip (50 ms each way, jitter spread over 20 ms), 2 %
//    loss, input delay 2. Tick period on both sides (mean, longest), rollback lengths (share of
//    8 frames or fewer, 99th percentile, longest), bytes per second each way. Also the same
//    with the jitter added on top of the 50 ms (a 140 ms round trip at worst).
// 2. Many matches with random inputs, random links and random input delays: every one must end
//    in the same confirmed state on both sides, equal to a local run of its confirmed inputs.
// 3. With --enet: a real match over ENet on 127.0.0.1 for that many seconds of real time, and
//    the bytes ENet put on the wire each way.
// Exits 1 when a goal is missed.
//
//   quorvane-net-measure --serve PORT --frames N      (0: a port the system picks)
//   quorvane-net-measure --connect PORT --frames N
//
// One side of a real match over ENet on 127.0.0.1, for two processes (through a relay of the
// tests' own, tests/net/relay_matches.py): scripted players, the seed 1, both sessions held at
// frame N. The host prints "listening on PORT" first; each side prints one line when its
// match starts and one when it ends: "confirmed N frames, hash H" once frame N is confirmed on
// both sides (exit 0), or why it ended (exit 1).
#include "game/no_output.h"
#include "net/online_play.h"
#include "tests/support/sim_link.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace quorvane;
using namespace quorvane::net;
using namespace std::chrono_literals;
using std::chrono::microseconds;

// Each datagram of ours also carries an IPv4 and a UDP header (28 bytes) and ENet's own: the
// protocol header (4) and the unsequenced send command (8). ENet's acknowledgements and pings
// ride on the same datagrams or are rare.
constexpr int overheadPerPacket = 28 + 4 + 8;

double ms(std::chrono::nanoseconds d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
    double meanPeriod[2] = {};
    double longestPeriod[2] = {};
    std::array<long, maxPrediction + 2> rollbacks{};
    double bytesPerSecond[2] = {}; // each way, with the headers
    double payloadPerSecond[2] = {};
    long waits = 0;
    long desyncs = 0;
};

bool run(const LinkProfile& link, int matches, int frames, Figures& out, bool quiet = false) {
    std::chrono::nanoseconds periodSum[2]{};
    long periodCount[2] = {};
    std::int64_t bytes[2] = {}, payload[2] = {};
    double seconds = 0;
    for (int i = 0; i < matches; ++i) {
        SimulatedMatch::Side host, join;
        host.seed = join.seed = 5000 + static_cast<unsigned>(i);
        host.config.lastFrame = join.config.lastFrame = frames;
        host.outgoing = join.outgoing = link;
        join.startsAt = 60ms;
        SimulatedMatch m(host, join, 9000 + static_cast<unsigned>(i));
        if (!m.run(std::chrono::hours(2)))
            return false;
        seconds += std::chrono::duration<double>(m.elapsed()).count();
        for (int side = 0; side < 2; ++side) {
            const SessionStats& s = m.session(side + 1).stats();
            periodSum[side] += s.periodSum;
            periodCount[side] += s.periods;
            out.longestPeriod[side] = std::max(out.longestPeriod[side], ms(s.longestPeriod));
            for (std::size_t k = 0; k < out.rollbacks.size(); ++k)
                out.rollbacks[k] += s.rollbackLengths[k];
            out.waits += s.waits;
            bytes[side] +=
                m.link(side + 1).bytesSent() + m.link(side + 1).packetsSent() * overheadPerPacket;
            payload[side] += m.link(side + 1).bytesSent();
            if (m.session(side + 1).endReason() == SessionEnd::desync)
                ++out.desyncs;
        }
        if (m.game(1).confirmedHash() != m.game(2).confirmedHash() &&
            m.session(1).confirmedFrame() == m.session(2).confirmedFrame())
            ++out.desyncs;
    }
    for (int side = 0; side < 2; ++side) {
        out.meanPeriod[side] = ms(periodSum[side]) / static_cast<double>(periodCount[side]);
        // The simulated time both sides spent, shared alike.
        out.bytesPerSecond[side] = static_cast<double>(bytes[side]) / seconds;
        out.payloadPerSecond[side] = static_cast<double>(payload[side]) / seconds;
    }
    (void)quiet;
    return true;
}

struct RollbackShare {
    double within8;
    int p99;
    int longest;
    long count;
};

RollbackShare share(const std::array<long, maxPrediction + 2>& r) {
    long total = 0, within = 0;
    int longest = 0;
    for (std::size_t k = 0; k < r.size(); ++k) {
        total += r[k];
        if (k <= 8)
            within += r[k];
        if (r[k] > 0)
            longest = static_cast<int>(k);
    }
    long seen = 0;
    int p99 = 0;
    for (std::size_t k = 0; k < r.size(); ++k) {
        seen += r[k];
        if (static_cast<double>(seen) >= 0.99 * static_cast<double>(total)) {
            p99 = static_cast<int>(k);
            break;
        }
    }
    return {total ? 100.0 * static_cast<double>(within) / static_cast<double>(total) : 100.0, p99,
            longest, total};
}

bool check(bool ok, const char* what) {
    std::printf("  %-58s %s\n", what, ok ? "met" : "MISSED");
    return ok;
}

bool reference(int matches, int frames) {
    bool ok = true;
    const struct {
        const char* name;
        LinkProfile link;
    } links[] = {
        {"100 ms round trip, 20 ms jitter, 2 % loss", {40ms, 20ms, 0.02, 0, 0}},
        {"same, jitter on top (100 to 140 ms round trip)", {50ms, 20ms, 0.02, 0, 0}},
    };
    for (const auto& l : links) {
        Figures f;
        if (!run(l.link, matches, frames, f)) {
            std::printf("%s: the simulation did not finish\n", l.name);
            return false;
        }
        const RollbackShare r = share(f.rollbacks);
        std::printf("\n%s, input delay %d, %d matches of %d frames:\n", l.name, defaultInputDelay,
                    matches, frames);
        std::printf("  tick period, host:   mean %.2f ms, longest %.2f ms\n", f.meanPeriod[0],
                    f.longestPeriod[0]);
        std::printf("  tick period, joiner: mean %.2f ms, longest %.2f ms\n", f.meanPeriod[1],
                    f.longestPeriod[1]);
        std::printf("  waits for the other side: %ld\n", f.waits);
        std::printf(
            "  rollbacks: %ld; 8 frames or fewer: %.2f %%; 99th percentile %d; longest %d\n",
            r.count, r.within8, r.p99, r.longest);
        std::printf("  by length:");
        for (std::size_t k = 1; k < f.rollbacks.size(); ++k)
            std::printf(" %zu:%ld", k, f.rollbacks[k]);
        std::printf("\n");
        std::printf("  host to joiner: %.0f B/s (payload %.0f B/s); joiner to host: %.0f B/s "
                    "(payload %.0f B/s)\n",
                    f.bytesPerSecond[0], f.payloadPerSecond[0], f.bytesPerSecond[1],
                    f.payloadPerSecond[1]);
        ok &= check(std::abs(f.meanPeriod[0] - 35) <= 3 && std::abs(f.meanPeriod[1] - 35) <= 3,
                    "mean tick period within 35 +- 3 ms on both sides");
        ok &= check(f.longestPeriod[0] <= 50 && f.longestPeriod[1] <= 50,
                    "no tick period longer than 50 ms");
        ok &= check(r.within8 >= 99, "99 % of rollbacks 8 frames or fewer");
        ok &= check(f.bytesPerSecond[0] < 5000 && f.bytesPerSecond[1] < 5000,
                    "under 5 KB/s each way");
        ok &= check(f.desyncs == 0, "no desync");
    }
    return ok;
}

bool randomMatches(int matches, int frames) {
    MatchRandom pick(20261217);
    auto us = [&](int mostMs) { return microseconds(pick.draw(mostMs * 1000 + 1)); };
    long desyncs = 0, disagreements = 0, unfinished = 0, ended = 0, rollbacks = 0;
    std::int64_t totalFrames = 0;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < matches; ++i) {
        SimulatedMatch::Side host, join;
        host.seed = join.seed = 1 + static_cast<unsigned>(i);
        host.config.lastFrame = join.config.lastFrame = frames;
        host.config.inputDelay = pick.draw(maxInputDelay + 1);
        join.config.inputDelay = pick.draw(maxInputDelay + 1);
        for (LinkProfile* l : {&host.outgoing, &join.outgoing}) {
            l->delay = us(150);
            l->jitter = us(60);
            l->loss = pick.draw(11) / 100.0;
            l->duplicate = pick.draw(11) / 100.0;
            l->reorder = pick.draw(21) / 100.0;
        }
        join.startsAt = us(500);
        ScriptedPlayer::Habits habits;
        habits.pauseChance = 1.0 / (300 + pick.draw(3000));
        habits.quitChance = 0.02;
        habits.bombChance = 1.0 / (5 + pick.draw(60));
        for (int s = 0; s < 2; ++s) {
            auto player = std::make_shared<ScriptedPlayer>(
                static_cast<std::uint64_t>(i) * 2 + static_cast<unsigned>(s), habits);
            (s == 0 ? host : join).player = [player](const MatchState& seen) {
                return player->next(seen);
            };
        }
        SimulatedMatch m(host, join, 77 + static_cast<unsigned>(i));
        if (!m.run(std::chrono::hours(2))) {
            ++unfinished;
            continue;
        }
        RollbackSession& a = m.session(1);
        RollbackSession& b = m.session(2);
        if (a.endReason() == SessionEnd::desync || b.endReason() == SessionEnd::desync)
            ++desyncs;
        if (a.ended() || b.ended())
            ++ended;
        const int common = std::min(a.confirmedFrame(), b.confirmedFrame());
        bool same = a.confirmedFrame() != b.confirmedFrame() ||
                    m.game(1).confirmedHash() == m.game(2).confirmedHash();
        for (int f = 0; f < common && same; ++f)
            same = a.confirmedInput(f, 1) == b.confirmedInput(f, 1) &&
                   a.confirmedInput(f, 2) == b.confirmedInput(f, 2);
        // The local run of the confirmed inputs, through a fresh OnlineGame.
        OnlineGame local(host.seed);
        for (int f = 0; f < a.confirmedFrame(); ++f)
            local.step(unpackInput(a.confirmedInput(f, 1)).value_or(FrameInput{}),
                       unpackInput(a.confirmedInput(f, 2)).value_or(FrameInput{}));
        same = same && hashMatch(local.match()) == hashMatch(m.game(1).confirmedState().match);
        if (!same)
            ++disagreements;
        rollbacks += a.stats().rollbacks + b.stats().rollbacks;
        totalFrames += a.frame() + b.frame();
    }
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("\n%d matches, random inputs, links (0-150 ms + 0-60 ms jitter, 0-10 %% loss, "
                "0-10 %% twice, 0-20 %% held back) and input delays 0-8, up to %d frames:\n",
                matches, frames);
    std::printf("  frames played %lld, rollbacks %ld, ended early on the menu %ld, in %.1f s\n",
                static_cast<long long>(totalFrames), rollbacks, ended, took);
    std::printf("  desyncs %ld, disagreements %ld, unfinished %ld\n", desyncs, disagreements,
                unfinished);
    return check(desyncs == 0 && disagreements == 0 && unfinished == 0, "no desync in any match");
}

bool overEnet(int seconds) {
    NoOutput quiet;
    OnlinePlayOutputs ports{quiet, quiet};
    OnlineOptions options;
    options.seed = 1;
    auto host = OnlinePlay::host(Endpoint{"127.0.0.1", 0}, options, ports, Clock::now());
    auto join =
        OnlinePlay::join(Endpoint{"127.0.0.1", host->port()}, OnlineOptions{}, ports, Clock::now());
    ScriptedPlayer p1(1), p2(2);
    Time startedAt{};
    OnlinePlay::WireCount atStart[2];
    const Time giveUp = Clock::now() + std::chrono::seconds(seconds + 10);
    while (Clock::now() < giveUp) {
        const Time now = Clock::now();
        for (int s = 0; s < 2; ++s) {
            OnlinePlay& side = s == 0 ? *host : *join;
            PlayerCommand held;
            if (side.session())
                held = (s == 0 ? p1 : p2).next(side.match().currentState()).command;
            side.update(now, held);
        }
        if (host->status() == OnlineStatus::playing && join->status() == OnlineStatus::playing &&
            startedAt == Time{}) {
            startedAt = now;
            atStart[0] = host->wireCount();
            atStart[1] = join->wireCount();
        }
        if (host->status() == OnlineStatus::ended || join->status() == OnlineStatus::ended)
            break;
        if (startedAt != Time{} && now - startedAt >= std::chrono::seconds(seconds))
            break;
        std::this_thread::sleep_until(std::min(host->nextDeadline(), join->nextDeadline()));
    }
    if (startedAt == Time{}) {
        std::printf("\nENet on loopback: the match did not start\n");
        return false;
    }
    const double took = std::chrono::duration<double>(Clock::now() - startedAt).count();
    std::printf("\nENet on 127.0.0.1, %.1f s of real play:\n", took);
    bool ok = true;
    for (int s = 0; s < 2; ++s) {
        const OnlinePlay& side = s == 0 ? *host : *join;
        const OnlinePlay::WireCount c = side.wireCount();
        const double packets = static_cast<double>(c.packetsSent - atStart[s].packetsSent);
        const double bytes = static_cast<double>(c.bytesSent - atStart[s].bytesSent);
        const double perSecond = (bytes + 28 * packets) / took;
        std::printf("  %s sent %.0f datagrams/s, %.0f B/s of UDP payload, %.0f B/s with IP and "
                    "UDP headers\n",
                    s == 0 ? "host  " : "joiner", packets / took, bytes / took, perSecond);
        ok &= perSecond < 5000;
    }
    return check(ok, "under 5 KB/s each way on the wire");
}

// One side of a match between two processes (see the top of the file).
int playOneSide(bool host, int port, int frames) {
    NoOutput quiet;
    OnlinePlayOutputs ports{quiet, quiet};
    OnlineOptions options;
    options.seed = 1;
    options.lastFrame = frames;
    const Time started = Clock::now();
    std::unique_ptr<OnlinePlay> play =
        host ? OnlinePlay::host(Endpoint{"127.0.0.1", static_cast<std::uint16_t>(port)}, options,
                                ports, started)
             : OnlinePlay::join(Endpoint{"127.0.0.1", static_cast<std::uint16_t>(port)}, options,
                                ports, started);
    const char* side = host ? "host" : "join";
    if (host && play->status() != OnlineStatus::ended)
        std::printf("listening on %u\n", play->port());
    std::fflush(stdout);
    ScriptedPlayer player(host ? 11 : 12);
    bool told = false;
    Time settledAt{};
    // The wait, the handshake and the frames at 35 ms, with room for waits on a bad link.
    const Time giveUp = started + std::chrono::seconds(30) + frames * 70ms;
    while (Clock::now() < giveUp) {
        const Time now = Clock::now();
        PlayerCommand held;
        if (play->session())
            held = player.next(play->match().currentState()).command;
        play->update(now, held);
        if (settledAt != Time{}) {
            // Done: a second more lets the last acknowledgements through, whatever the other
            // side does meanwhile (it may be done and gone already).
            if (now - settledAt >= 1s)
                return 0;
        } else if (play->status() == OnlineStatus::ended) {
            std::printf("%s: ended: %s\n", side,
                        play->endMessage().empty() ? "the session ended"
                                                   : play->endMessage().c_str());
            return 1;
        } else if (const RollbackSession* s = play->session()) {
            if (!told) {
                std::printf("%s: playing after %.0f ms\n", side, ms(now - started));
                std::fflush(stdout);
                told = true;
            }
            // Done once frame N is confirmed here and the other side has every input it
            // needs to confirm it too.
            if (s->confirmedFrame() >= frames && s->settled()) {
                settledAt = now;
                std::printf("%s: confirmed %d frames, hash %016llx, %d rollbacks, %d waits\n", side,
                            s->confirmedFrame(),
                            static_cast<unsigned long long>(play->match().confirmedHash()),
                            s->stats().rollbacks, s->stats().waits);
                std::fflush(stdout);
            }
        }
        std::this_thread::sleep_until(std::min(play->nextDeadline(), now + 5ms));
    }
    std::printf("%s: gave up after %.0f s (status %d)\n", side, ms(Clock::now() - started) / 1000,
                static_cast<int>(play->status()));
    return 1;
}

int number(const char* text) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (*end != '\0' || v < 1 || v > 1000000) {
        std::fprintf(stderr, "quorvane-net-measure: %s is not a whole number from 1 to 1000000\n",
                     text);
        std::exit(2);
    }
    return static_cast<int>(v);
}

} // namespace

int main(int argc, char** argv) {
    int matches = 20, frames = 3000, randomCount = 1000, randomFrames = 1500, enetSeconds = 0;
    int servePort = -1, connectPort = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 < argc && a == "--serve") {
            servePort = std::strcmp(argv[++i], "0") == 0 ? 0 : number(argv[i]);
            continue;
        }
        if (i + 1 < argc && a == "--connect") {
            connectPort = number(argv[++i]);
            continue;
        }
        if (i + 1 < argc && a == "--matches")
            matches = number(argv[++i]);
        else if (i + 1 < argc && a == "--frames")
            frames = number(argv[++i]);
        else if (i + 1 < argc && a == "--random-matches")
            randomCount = number(argv[++i]);
        else if (i + 1 < argc && a == "--random-frames")
            randomFrames = number(argv[++i]);
        else if (i + 1 < argc && a == "--enet")
            enetSeconds = number(argv[++i]);
        else {
            std::fprintf(stderr, "usage: quorvane-net-measure [--matches N] [--frames N] "
                                 "[--random-matches N] [--random-frames N] [--enet SECONDS]\n"
                                 "       quorvane-net-measure --serve PORT|--connect PORT "
                                 "--frames N\n");
            return 2;
        }
    }
    if (servePort > 65535 || connectPort > 65535) {
        std::fprintf(stderr, "quorvane-net-measure: a port is 1 to 65535\n");
        return 2;
    }
    if (servePort >= 0 || connectPort >= 0)
        return playOneSide(servePort >= 0, servePort >= 0 ? servePort : connectPort, frames);
    bool ok = reference(matches, frames);
    ok &= randomMatches(randomCount, randomFrames);
    if (enetSeconds > 0)
        ok &= overEnet(enetSeconds);
    std::printf("\n%s\n", ok ? "Every goal met." : "A goal was missed.");
    return ok ? 0 : 1;
}
