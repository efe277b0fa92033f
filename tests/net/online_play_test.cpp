// Online play over real ENet on the loopback interface (127.0.0.1, a port the system picks):
// the handshake, a match, a second player refused, versions that differ, peers that send
// garbage, stop or leave. Every wait is bounded; every test stops by itself.
#include "generated/version.h"
#include "net/online_play.h"
#include "tests/support/raw_enet_peer.h"
#include "tests/support/sim_link.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace quorvane::net {
namespace {

using namespace std::chrono_literals;

// Every drive() and every hand-written loop stops at this, so a broken handshake fails its test
// instead of hanging it.
constexpr auto bound = 10s; // the longest any wait below may take

// A port of 0 lets the system pick any free port when hosting; joiners pass the host's port()
// instead.
Endpoint loopback(std::uint16_t port = 0) {
    return Endpoint{"127.0.0.1", port};
}

// Default options except the seed; the hosting side of each test sets one, while joiners keep
// OnlineOptions{}.
OnlineOptions withSeed(std::uint64_t seed) {
    OnlineOptions o;
    o.seed = seed;
    return o;
}

// Updates every given side about once a millisecond until `done` or the bound.
bool drive(std::initializer_list<OnlinePlay*> sides, const std::function<bool()>& done,
           std::chrono::milliseconds limit =
               std::chrono::duration_cast<std::chrono::milliseconds>(bound)) {
    // The deadline is fixed once, so time spent inside update() and done() counts against the
    // limit too.
    const Time end = Clock::now() + limit;
    while (Clock::now() < end) {
        // Every side is updated before done() is checked, so the condition sees this round's
        // traffic; each gets an idle command, leaving screen keys and the network to move the
        // match.
        for (OnlinePlay* side : sides)
            side->update(Clock::now(), PlayerCommand{});
        if (done())
            return true;
        // Sleeping a millisecond keeps the loop from spinning while packets travel between the
        // sides.
        std::this_thread::sleep_for(1ms);
    }
    // false means the limit passed with done() never true; callers wrap it in ASSERT_TRUE, or
    // ignore it when done() is always false and they only want time to pass.
    return false;
}

// One machine's outputs; each test declares its Sides before the OnlinePlay objects built on them,
// so those objects are destroyed first.
struct Side {
    RecordingOutput output;
    // Both outputs of OnlinePlayOutputs are the same RecordingOutput, so whatever a side draws or
    // reports ends up in one recorder, as a.output.frames counts below.
    OnlinePlayOutputs ports{output, output};
};

TEST(OnlinePlayTest, AddressesAreReadAsTheCommandLineGivesThem) {
    struct Case {
        const char* text;
        bool hostNeeded;
        std::optional<Endpoint> endpoint;
    };
    // hostNeeded decides what a lone part means: without it an empty text takes defaultPort and a
    // bare number is a port; with it a bare number is a host name, and an empty host, a port of 0,
    // above 65535, empty, non-numeric or negative is refused, as is every IPv6 form.
    const Case cases[] = {
        {"", false, Endpoint{"", defaultPort}},
        {"127.0.0.1:5000", false, Endpoint{"127.0.0.1", 5000}},
        {":5000", false, Endpoint{"", 5000}},
        {"5000", false, Endpoint{"", 5000}},
        {"192.168.1.20", true, Endpoint{"192.168.1.20", defaultPort}},
        {"example.org:41415", true, Endpoint{"example.org", 41415}},
        {"5000", true, Endpoint{"5000", defaultPort}},
        {"", true, std::nullopt},
        {":5000", true, std::nullopt},
        {"host:0", true, std::nullopt},
        {"host:65536", true, std::nullopt},
        {"host:", true, std::nullopt},
        {"host:12a", true, std::nullopt},
        {"host:-1", true, std::nullopt},
        {"::1", true, std::nullopt},
        {"[::1]:41414", true, std::nullopt},
        {"fe80::1%eth0", false, std::nullopt},
    };
    // Each case checks the parsed endpoint and that an error is given exactly when parsing fails.
    for (const Case& c : cases) {
        std::string error;
        const std::optional<Endpoint> got = parseEndpoint(c.text, c.hostNeeded, error);
        EXPECT_EQ(got, c.endpoint) << "\"" << c.text << "\"";
        // error.empty() must equal has_value(): a success leaves the string empty and every
        // failure writes a reason into it.
        EXPECT_EQ(error.empty(), got.has_value()) << "\"" << c.text << "\": " << error;
    }
    // The bracketed IPv6 form is parsed once more to check that the reason names IPv6, not only
    // that it fails.
    std::string error;
    parseEndpoint("[::1]:41414", true, error);
    EXPECT_NE(error.find("IPv6"), std::string::npos) << error;
}

TEST(OnlinePlayTest, HostAndJoinPlayAMatchOnLoopback) {
    Side a, b;
    // Hosting binds at once: straight after host() returns the status is waitingForPeer and port()
    // holds the port the system picked.
    auto host = OnlinePlay::host(loopback(), withSeed(42), a.ports, Clock::now());
    ASSERT_EQ(host->status(), OnlineStatus::waitingForPeer) << host->endMessage();
    ASSERT_NE(host->port(), 0);
    EXPECT_NE(host->statusText().find("Waiting"), std::string::npos);
    // join() only starts connecting; the handshake moves on inside update() calls, which drive()
    // makes for both sides.
    auto join = OnlinePlay::join(loopback(host->port()), OnlineOptions{}, b.ports, Clock::now());
    EXPECT_EQ(join->status(), OnlineStatus::connecting);
    ASSERT_TRUE(drive({host.get(), join.get()}, [&] {
        return host->status() == OnlineStatus::playing && join->status() == OnlineStatus::playing;
    }));
    // The host takes player 1, the joiner player 2.
    EXPECT_EQ(host->localPlayer(), 1);
    EXPECT_EQ(join->localPlayer(), 2);

    // Two seconds of play, then a check has passed both ways.
    drive(
        {host.get(), join.get()}, [] { return false; }, 2500ms);
    // The drive above ignores its result because its condition is always false; these asserts
    // check that neither side ended during the 2.5 seconds.
    ASSERT_EQ(host->status(), OnlineStatus::playing) << host->endMessage();
    ASSERT_EQ(join->status(), OnlineStatus::playing) << join->endMessage();
    const RollbackSession& s1 = *host->session();
    const RollbackSession& s2 = *join->session();
    // More than 40 frames shows the simulation kept moving during the drive.
    EXPECT_GT(s1.frame(), 40);
    // A compared check on each side means each machine checked the other's state at least once.
    EXPECT_GT(s1.stats().checksCompared, 0);
    EXPECT_GT(s2.stats().checksCompared, 0);
    EXPECT_EQ(s1.stats().invalidPackets, 0);
    EXPECT_GT(a.output.frames, 0);
    EXPECT_EQ(host->shownState().screen, Screen::battle);
    // Only frames both machines have confirmed are compared; player 2's confirmed input at each
    // must be the same on both.
    const int common = std::min(s1.confirmedFrame(), s2.confirmedFrame());
    for (int f = 0; f < common; ++f)
        ASSERT_EQ(s1.confirmedInput(f, 2), s2.confirmedInput(f, 2)) << f;

    // Either player's F10 on a pause ends the match on both machines.
    host->pressScreenKey(27);
    drive({host.get(), join.get()}, [&] { return join->shownState().screen == Screen::paused; });
    // The joiner's 121 on that pause is the F10 of the comment above, which gives the match up for
    // both.
    join->pressScreenKey(121);
    ASSERT_TRUE(drive({host.get(), join.get()}, [&] {
        return host->status() == OnlineStatus::ended && join->status() == OnlineStatus::ended;
    }));
    EXPECT_EQ(host->end(), OnlineEnd::quitToMenu) << host->endMessage();
    EXPECT_EQ(join->end(), OnlineEnd::quitToMenu) << join->endMessage();
    // menuBy records who quit: player 2, the joiner who pressed the key.
    EXPECT_EQ(host->match().confirmedState().menuBy, 2) << "player 2 gave the match up";
}

TEST(OnlinePlayTest, ASecondPlayerIsRefusedAsBusy) {
    Side a, b, c;
    auto host = OnlinePlay::host(loopback(), withSeed(1), a.ports, Clock::now());
    auto join = OnlinePlay::join(loopback(host->port()), OnlineOptions{}, b.ports, Clock::now());
    ASSERT_TRUE(
        drive({host.get(), join.get()}, [&] { return join->status() == OnlineStatus::playing; }));
    // The third joiner comes only after the match is playing, so the host already has its player.
    auto third = OnlinePlay::join(loopback(host->port()), OnlineOptions{}, c.ports, Clock::now());
    // Host and joiner keep being updated, so their match goes on while the refusal goes out.
    ASSERT_TRUE(drive({host.get(), join.get(), third.get()},
                      [&] { return third->status() == OnlineStatus::ended; }));
    EXPECT_EQ(third->end(), OnlineEnd::hostBusy) << third->endMessage();
    EXPECT_EQ(host->status(), OnlineStatus::playing) << host->endMessage();
    EXPECT_EQ(join->status(), OnlineStatus::playing) << join->endMessage();
}

TEST(OnlinePlayTest, AnotherVersionIsToldSoAndTheHostWaitsOn) {
    struct Case {
        const char* what;
        std::uint8_t protocol;
        std::string gameVersion;
        std::string theirs; // what the joiner's message names of its own versions
    };
    // Each case changes one version only; the other stays this build's own.
    const Case cases[] = {
        {"another protocol", protocolVersion + 1, quorvane::version,
         "protocol " + std::to_string(protocolVersion + 1)},
        {"another game version", protocolVersion, "v.9.9", "v.9.9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Side a, b, d;
        auto host = OnlinePlay::host(loopback(), withSeed(1), a.ports, Clock::now());
        OnlineOptions other;
        other.protocol = c.protocol;
        other.gameVersion = c.gameVersion;
        auto join = OnlinePlay::join(loopback(host->port()), other, b.ports, Clock::now());
        ASSERT_TRUE(
            drive({host.get(), join.get()}, [&] { return join->status() == OnlineStatus::ended; }));
        EXPECT_EQ(join->end(), OnlineEnd::versionMismatch) << join->endMessage();
        // The joiner's message must name its own differing version, this build's game version and
        // this build's protocol, so both sides of the mismatch are shown.
        for (const std::string& named : {c.theirs, std::string(quorvane::version),
                                         "protocol " + std::to_string(protocolVersion)})
            EXPECT_NE(join->endMessage().find(named), std::string::npos) << join->endMessage();
        // The stranger does not end the wait: the host says so and waits for its player.
        drive(
            {host.get(), join.get()}, [] { return false; }, 300ms);
        // After 300 ms the refused joiner has not ended or taken the host's wait.
        EXPECT_EQ(host->status(), OnlineStatus::waitingForPeer) << host->endMessage();
        // The host's status text reports that a joiner of another version was turned away.
        EXPECT_NE(host->statusText().find("another version"), std::string::npos)
            << host->statusText();
        // A joiner with default options then gets in, showing the mismatched attempt left nothing
        // blocking a real player.
        auto player =
            OnlinePlay::join(loopback(host->port()), OnlineOptions{}, d.ports, Clock::now());
        ASSERT_TRUE(drive({host.get(), player.get()}, [&] {
            return host->status() == OnlineStatus::playing &&
                   player->status() == OnlineStatus::playing;
        }));
    }
}

TEST(OnlinePlayTest, ASilentConnectionDoesNotLockThePlayerOut) {
    Side a, b;
    OnlineOptions options = withSeed(1);
    options.helloLimit = 20s; // far beyond the bound: the player must not wait for it
    auto host = OnlinePlay::host(loopback(), options, a.ports, Clock::now());
    // Strangers that connect and say nothing.
    RawPeer first(host->port()), second(host->port());
    // Both strangers are connected at ENet level before the real player tries, so the host holds
    // two silent candidates.
    ASSERT_TRUE(drive({host.get()}, [&] {
        first.service();
        second.service();
        return first.connected && second.connected;
    }));
    auto join = OnlinePlay::join(loopback(host->port()), OnlineOptions{}, b.ports, Clock::now());
    // The strangers are serviced in every wait, so their ENet side keeps answering and the host,
    // not a lost link, must deal with them.
    ASSERT_TRUE(drive({host.get(), join.get()}, [&] {
        first.service();
        second.service();
        return host->status() == OnlineStatus::playing && join->status() == OnlineStatus::playing;
    }));
    // Once the match has its player, the strangers are told that it is taken.
    ASSERT_TRUE(drive({host.get(), join.get()}, [&] {
        first.service();
        second.service();
        return first.disconnected && second.disconnected;
    }));
    // Each stranger's first received packet must decode as a Refuse with reason busy.
    for (RawPeer* raw : {&first, &second}) {
        ASSERT_FALSE(raw->received.empty());
        const std::optional<Message> m = decode(raw->received.front());
        ASSERT_TRUE(m && std::holds_alternative<Refuse>(*m));
        EXPECT_EQ(std::get<Refuse>(*m).reason, RefuseReason::busy);
    }
    // Refusing the strangers does not disturb the match.
    EXPECT_EQ(host->status(), OnlineStatus::playing) << host->endMessage();
}

TEST(OnlinePlayTest, AHostOfAnotherProtocolIsNamedToTheJoiner) {
    // A host of protocol 7 answers with its refusal, whose layout every version keeps.
    ENetAddress address{};
    // A bare ENet host plays the other side, so the joiner meets a refusal from a host of protocol
    // 7.
    enet_address_set_host_ip(&address, "127.0.0.1");
    // Port 0 lets ENet bind any free port; the bound one is read back from fake->address.port.
    address.port = 0;
    // One peer and two channels; bandwidth limits of 0 mean no throttling.
    ENetHost* fake = enet_host_create(&address, 1, 2, 0, 0);
    ASSERT_NE(fake, nullptr);
    Side b;
    auto join =
        OnlinePlay::join(loopback(fake->address.port), OnlineOptions{}, b.ports, Clock::now());
    // hello is set on each received packet, so it reflects whether the last one decoded as a
    // message.
    bool hello = false;
    // This loop does drive()'s work by hand, servicing the fake host between the joiner's updates.
    const Time end = Clock::now() + bound;
    while (join->status() != OnlineStatus::ended && Clock::now() < end) {
        ENetEvent event;
        // A timeout of 0 makes enet_host_service return at once; the inner loop drains every
        // queued event.
        while (enet_host_service(fake, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                // The packet's bytes are decoded before enet_packet_destroy frees them.
                hello = decode({event.packet->data, event.packet->dataLength}).has_value();
                enet_packet_destroy(event.packet);
                const std::vector<std::uint8_t> refuse =
                    encode(Refuse{7, RefuseReason::versionMismatch, "v.7.0"});
                enet_peer_send(
                    event.peer, 0,
                    enet_packet_create(refuse.data(), refuse.size(), ENET_PACKET_FLAG_RELIABLE));
                // Flushing sends the refusal now instead of at the next service call.
                enet_host_flush(fake);
            }
        }
        join->update(Clock::now(), {});
        std::this_thread::sleep_for(1ms);
    }
    enet_host_destroy(fake);
    EXPECT_TRUE(hello);
    EXPECT_EQ(join->end(), OnlineEnd::versionMismatch) << join->endMessage();
    // The joiner's message names the host's game version with its protocol, both taken from the
    // refusal.
    EXPECT_NE(join->endMessage().find("v.7.0 (protocol 7)"), std::string::npos)
        << join->endMessage();
}

TEST(OnlinePlayTest, APeerThatSendsGarbageFirstIsDroppedAndTheHostWaitsOn) {
    Side a, b;
    auto host = OnlinePlay::host(loopback(), withSeed(1), a.ports, Clock::now());
    // Datagrams that are not ENet at all.
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(udp, 0);
    // The host's UDP port on loopback, with port and address in network byte order.
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(host->port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A fixed seed, so the same garbage is sent on every run.
    MatchRandom noise(3);
    for (int i = 0; i < 200; ++i) {
        std::uint8_t bytes[300];
        // The 300-byte buffer relies on draw(300) staying below 300; a length of 0 sends an empty
        // datagram.
        const std::size_t n = static_cast<std::size_t>(noise.draw(300));
        for (std::size_t k = 0; k < n; ++k)
            bytes[k] = static_cast<std::uint8_t>(noise.draw(256));
        // The result of sendto is not checked; the test only looks at how the host copes.
        sendto(udp, bytes, n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    close(udp);
    // An ENet peer whose first message is not a hello.
    RawPeer raw(host->port());
    ASSERT_TRUE(drive({host.get()}, [&] {
        raw.service();
        return raw.connected;
    }));
    // A packet that ENet delivers but whose content is not a hello; the host must disconnect this
    // peer for it.
    raw.send({0x51, protocolVersion, 4, 0xFF, 0xFF});
    ASSERT_TRUE(drive({host.get()}, [&] {
        raw.service();
        return raw.disconnected;
    }));
    // The dropped peer never took the host's wait.
    EXPECT_EQ(host->status(), OnlineStatus::waitingForPeer);
    // A real player still gets in.
    auto join = OnlinePlay::join(loopback(host->port()), OnlineOptions{}, b.ports, Clock::now());
    ASSERT_TRUE(drive({host.get(), join.get()}, [&] {
        return host->status() == OnlineStatus::playing && join->status() == OnlineStatus::playing;
    }));
}

TEST(OnlinePlayTest, APeerThatSaysNothingIsDroppedAfterTheHelloLimit) {
    Side a;
    OnlineOptions options = withSeed(1);
    // A short hello limit, so the silent peer is dropped well inside the bound.
    options.helloLimit = 300ms;
    auto host = OnlinePlay::host(loopback(), options, a.ports, Clock::now());
    RawPeer raw(host->port());
    // The raw peer is serviced throughout, so it stays connected at ENet level and the disconnect
    // comes from the host's hello limit.
    ASSERT_TRUE(drive({host.get()}, [&] {
        raw.service();
        return raw.disconnected;
    }));
    // Dropping a silent peer leaves the host waiting for a player.
    EXPECT_EQ(host->status(), OnlineStatus::waitingForPeer);
}

TEST(OnlinePlayTest, APeerThatSendsGarbageDuringTheMatchEndsIt) {
    Side a;
    auto host = OnlinePlay::host(loopback(), withSeed(1), a.ports, Clock::now());
    RawPeer raw(host->port());
    ASSERT_TRUE(drive({host.get()}, [&] {
        raw.service();
        return raw.connected;
    }));
    // A hello with this build's protocol and version takes the raw peer through the handshake.
    raw.send(encode(Hello{protocolVersion, quorvane::version}));
    // A peer that echoes no probe is welcomed all the same, after 3 seconds of them.
    ASSERT_TRUE(drive({host.get()}, [&] {
        raw.service();
        return raw.first<Welcome>().has_value();
    }));
    // The host sent probes before its welcome.
    EXPECT_TRUE(raw.first<Probe>()) << "probes before the welcome";
    EXPECT_EQ(host->status(), OnlineStatus::playing);
    // withSeed leaves inputDelay at its default, which makes the host use defaultInputDelay rather
    // than a measured one.
    EXPECT_EQ(host->inputDelay(), defaultInputDelay) << "the host's fixed setting";
    MatchRandom noise(8);
    // invalidPacketLimit bad packets are sent, and the host must end the match on them.
    for (int i = 0; i < invalidPacketLimit; ++i) {
        // Lengths from 1 to 120 bytes, so no packet is empty.
        std::vector<std::uint8_t> bytes(1 + static_cast<std::size_t>(noise.draw(120)));
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(noise.draw(256));
        // Even-numbered packets get the packet mark, the protocol and a type byte so they reach
        // the decoder's later checks; those of two bytes or fewer get only the mark.
        if (i % 2 == 0) { // some that pass the decoder's first checks
            bytes[0] = packetMark;
            if (bytes.size() > 2) {
                bytes[1] = protocolVersion;
                bytes[2] = 4;
            }
        }
        raw.send(bytes, false);
    }
    ASSERT_TRUE(drive({host.get()}, [&] {
        raw.service();
        return host->status() == OnlineStatus::ended;
    }));
    EXPECT_EQ(host->end(), OnlineEnd::badPeer) << host->endMessage();
    // After ending the match the host disconnects the peer.
    ASSERT_TRUE(drive({host.get()}, [&] {
        raw.service();
        return raw.disconnected;
    }));
    // farewell holds the data the peer's disconnect carried, which must be 7 when the host ends on
    // a bad peer.
    EXPECT_EQ(raw.farewell, 7u) << "told why";
}

TEST(OnlinePlayTest, TheHostsInputDelayIsBothMachinesAndTheLinkIsMeasured) {
    // The host's setting wins: its fixed number, or with "auto" the one its measured round
    // trip gives (1 on loopback); the joiner's own setting never counts.
    struct Case {
        // hostSetting and joinSetting are the two machines' inputDelay options; used is what both
        // must end up playing with.
        int hostSetting, joinSetting, used;
    };
    // With autoInputDelay on the host the measured loopback round trip gives 1; a fixed host
    // number, even 0, is taken as it is; the joiner's 5 or 8 never matter.
    const Case cases[] = {
        {autoInputDelay, autoInputDelay, 1},
        {autoInputDelay, 5, 1},
        {3, autoInputDelay, 3},
        {0, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hostSetting) + " / " + std::to_string(c.joinSetting));
        Side a, b;
        OnlineOptions hostOptions = withSeed(3), joinOptions;
        hostOptions.inputDelay = c.hostSetting;
        joinOptions.inputDelay = c.joinSetting;
        auto host = OnlinePlay::host(loopback(), hostOptions, a.ports, Clock::now());
        auto join = OnlinePlay::join(loopback(host->port()), joinOptions, b.ports, Clock::now());
        // Before the welcome no delay has been chosen, which reads as -1.
        EXPECT_EQ(host->inputDelay(), -1);
        ASSERT_TRUE(drive({host.get(), join.get()}, [&] {
            return host->status() == OnlineStatus::playing &&
                   join->status() == OnlineStatus::playing;
        }));
        // Measured before the welcome: at least the echoes the host waits for.
        EXPECT_GE(host->quality().samples, 5);
        // A loopback round trip is far below 500 ms; this only rules out a broken measurement.
        EXPECT_LT(host->quality().roundTrip, 500ms);
        EXPECT_EQ(host->inputDelay(), c.used);
        // The joiner plays with the delay the host chose.
        EXPECT_EQ(join->inputDelay(), c.used);
        // A second of play: the joiner has measured too, and the probes cost the session
        // nothing.
        drive(
            {host.get(), join.get()}, [] { return false; }, 1200ms);
        // After the 1.2 seconds of play the joiner is still playing.
        ASSERT_EQ(join->status(), OnlineStatus::playing) << join->endMessage();
        EXPECT_GT(join->quality().samples, 0);
        // No probe was lost on loopback.
        EXPECT_EQ(join->quality().loss, 0);
        EXPECT_EQ(host->session()->stats().invalidPackets, 0);
        EXPECT_EQ(join->session()->stats().invalidPackets, 0);
        // Neither meter refused a probe, so honest probing is never counted as hostile.
        EXPECT_EQ(host->meter().refused() + join->meter().refused(), 0);
    }
}

TEST(OnlinePlayTest, HostileProbesAreRefusedAndEchoesRationed) {
    Side a;
    auto host = OnlinePlay::host(loopback(), withSeed(1), a.ports, Clock::now());
    RawPeer raw(host->port());
    ASSERT_TRUE(drive({host.get()}, [&] {
        raw.service();
        return raw.connected;
    }));
    // Before its hello a candidate's probes are neither echoed nor held against it.
    raw.send(encode(Probe{false, 1, 1}), false);
    // The hello right after the early probe starts the measuring; the three refusals counted below
    // leave no room for the early probe having been held against the peer.
    raw.send(encode(Hello{protocolVersion, quorvane::version}));
    ASSERT_TRUE(drive({host.get()}, [&] {
        raw.service();
        return raw.first<Probe>().has_value();
    }));
    EXPECT_TRUE(host->measuring());
    // The host's first probe is a ping (echo false), whose sequence and stamp the forged echoes
    // copy.
    const Probe ping = *raw.first<Probe>();
    EXPECT_FALSE(ping.echo);
    // Forged echoes: a number never sent, a stamp changed; then the real one, twice.
    raw.send(encode(Probe{true, static_cast<std::uint16_t>(ping.sequence + 40), ping.stamp}),
             false);
    raw.send(encode(Probe{true, ping.sequence, ping.stamp + 1}), false);
    // The real echo is sent twice: the first is answered, the second refused as a repeat, which
    // with the two forged ones makes three refusals.
    raw.send(encode(Probe{true, ping.sequence, ping.stamp}), false);
    raw.send(encode(Probe{true, ping.sequence, ping.stamp}), false);
    ASSERT_TRUE(drive({host.get()}, [&] {
        raw.service();
        return host->meter().answered() == 1 && host->meter().refused() == 3;
    }));
    // Only the one good echo gave a round-trip sample.
    EXPECT_EQ(host->quality().samples, 1);

    // A flood of pings: echoed no more than the rate allows.
    const std::size_t before = raw.received.size();
    // 300 pings in one burst, all with stamp 7, far more than the echo rate allows.
    for (int i = 0; i < 300; ++i)
        raw.send(encode(Probe{false, static_cast<std::uint16_t>(i), 7}), false);
    drive(
        {host.get()},
        [&] {
            raw.service();
            return false;
        },
        500ms);
    // Only echoes carrying stamp 7 are counted, leaving out the host's own pings and any other
    // traffic.
    int echoes = 0;
    for (std::size_t i = before; i < raw.received.size(); ++i)
        if (const std::optional<Message> m = decode(raw.received[i]))
            if (const Probe* p = std::get_if<Probe>(&*m); p && p->echo && p->stamp == 7)
                ++echoes;
    EXPECT_GT(echoes, 0);
    // 64 a second; the flood may straddle two of the meter's seconds on a slow machine.
    EXPECT_LE(echoes, 2 * QualityMeter::echoesPerSecond);
    // The flood of pings does not end the host's match.
    EXPECT_NE(host->status(), OnlineStatus::ended) << host->endMessage();
}

TEST(OnlinePlayTest, APeerThatStopsMidRoundEndsTheMatchAsSilent) {
    Side a, b;
    OnlineOptions options = withSeed(1);
    // A silence limit of 1.5 s, so the match ends well within the bound.
    options.silenceLimit = 1500ms;
    auto host = OnlinePlay::host(loopback(), options, a.ports, Clock::now());
    auto join = OnlinePlay::join(loopback(host->port()), OnlineOptions{}, b.ports, Clock::now());
    ASSERT_TRUE(drive({host.get(), join.get()}, [&] {
        return host->status() == OnlineStatus::playing && join->status() == OnlineStatus::playing;
    }));
    drive(
        {host.get(), join.get()}, [] { return false; }, 500ms);
    // The joiner's program hangs: it neither reads nor sends any more.
    const Time stopped = Clock::now();
    // From here only the host is updated, so the joiner neither reads nor sends, like a hung
    // program.
    ASSERT_TRUE(drive({host.get()}, [&] { return host->status() == OnlineStatus::ended; }));
    EXPECT_EQ(host->end(), OnlineEnd::peerSilent) << host->endMessage();
    // At least 1.4 s rather than 1.5 s: the joiner's last packet reached the host before stopped
    // was taken.
    EXPECT_GE(Clock::now() - stopped, 1400ms);
}

TEST(OnlinePlayTest, APeerThatLeavesEndsTheMatchAtOnce) {
    Side a, b;
    auto host = OnlinePlay::host(loopback(), withSeed(1), a.ports, Clock::now());
    auto join = OnlinePlay::join(loopback(host->port()), OnlineOptions{}, b.ports, Clock::now());
    ASSERT_TRUE(drive({host.get(), join.get()}, [&] {
        return host->status() == OnlineStatus::playing && join->status() == OnlineStatus::playing;
    }));
    // leave() ends the joiner at once; end() reads left before any further update.
    join->leave(Clock::now());
    EXPECT_EQ(join->end(), OnlineEnd::left);
    // Told, not found silent: that would take the 5 seconds of the silence limit and say so.
    ASSERT_TRUE(
        drive({host.get(), join.get()}, [&] { return host->status() == OnlineStatus::ended; }));
    // peerLeft, not peerSilent: the joiner's farewell reached the host long before the default
    // silence limit.
    EXPECT_EQ(host->end(), OnlineEnd::peerLeft) << host->endMessage();
}

TEST(OnlinePlayTest, AClosedGameSaysGoodbye) {
    Side a, b;
    auto host = OnlinePlay::host(loopback(), withSeed(1), a.ports, Clock::now());
    auto join = OnlinePlay::join(loopback(host->port()), OnlineOptions{}, b.ports, Clock::now());
    ASSERT_TRUE(drive({host.get(), join.get()}, [&] {
        return host->status() == OnlineStatus::playing && join->status() == OnlineStatus::playing;
    }));
    // Destroying the joiner without calling leave() must still tell the host.
    join.reset();
    ASSERT_TRUE(drive({host.get()}, [&] { return host->status() == OnlineStatus::ended; }));
    // The goodbye sent on destruction reads as peerLeft, the same as leave().
    EXPECT_EQ(host->end(), OnlineEnd::peerLeft) << host->endMessage();
}

TEST(OnlinePlayTest, AConnectionLostIsNotAPlayerWhoLeft) {
    Side a;
    auto host = OnlinePlay::host(loopback(), withSeed(1), a.ports, Clock::now());
    {
        // The raw peer lives in an inner scope, so its destruction ends the connection without a
        // farewell.
        RawPeer raw(host->port());
        ASSERT_TRUE(drive({host.get()}, [&] {
            raw.service();
            return raw.connected;
        }));
        raw.send(encode(Hello{protocolVersion, quorvane::version}));
        ASSERT_TRUE(drive({host.get()}, [&] {
            raw.service();
            return host->status() == OnlineStatus::playing;
        }));
    } // its connection ends without a farewell, as when ENet gives a dead link up
    // Updates continue until the host notices the lost link.
    ASSERT_TRUE(drive({host.get()}, [&] { return host->status() == OnlineStatus::ended; }));
    EXPECT_EQ(host->end(), OnlineEnd::connectionLost) << host->endMessage();
    // The session's ends are worded by the window (app/online_window.h).
    EXPECT_EQ(host->endMessage(), "");
}

// A resolver that answers only when the test lets it.
struct HeldResolver {
    // State shared by the test and every copy of the resolver; the shared_ptr keeps it alive even
    // if a look-up outlives the HeldResolver.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        // open lets waiting look-ups answer; it stays true once set.
        bool open = false;
        bool asked = false;
    };
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    // The returned resolver captures the gate by value, so each copy shares the same state.
    Resolver resolver() const {
        return [gate = gate](const std::string&, std::string&) -> std::optional<std::uint32_t> {
            std::unique_lock<std::mutex> lock(gate->mutex);
            gate->asked = true;
            // The look-up blocks until release() or 20 seconds, then answers loopback either way,
            // so a forgotten release cannot block forever.
            gate->changed.wait_for(lock, 20s, [&] { return gate->open; });
            // htonl puts the loopback address in network byte order, the form this resolver
            // returns.
            return htonl(INADDR_LOOPBACK);
        };
    }
    // Setting open under the mutex before notify_all means no waiting look-up misses the change,
    // and later ones return at once.
    void release() const {
        const std::lock_guard<std::mutex> lock(gate->mutex);
        gate->open = true;
        gate->changed.notify_all();
    }
};

TEST(OnlinePlayTest, ANameIsLookedUpWithoutHoldingTheCaller) {
    Side a, b, c;
    auto host = OnlinePlay::host(loopback(), withSeed(1), a.ports, Clock::now());
    HeldResolver held;
    OnlineOptions options;
    options.resolver = held.resolver();

    // A look-up that never answers: join() and update() return at once, and leaving is
    // immediate.
    const Time before = Clock::now();
    // The name slow.example only ever reaches the held resolver, so no real name look-up is made.
    auto stuck =
        OnlinePlay::join(Endpoint{"slow.example", host->port()}, options, b.ports, Clock::now());
    drive(
        {stuck.get()}, [] { return false; }, 200ms);
    // After 200 ms of updates it is still connecting, so neither join() nor update() waited for
    // the look-up.
    EXPECT_EQ(stuck->status(), OnlineStatus::connecting);
    // leave() ends a join still waiting on its look-up at once.
    stuck->leave(Clock::now());
    EXPECT_EQ(stuck->end(), OnlineEnd::left);
    // Destroying the join while its look-up is still held must also return promptly; the 2 s check
    // covers join, updates, leave and destruction.
    stuck.reset();
    EXPECT_LT(Clock::now() - before, 2s);

    // The same look-up, answered: the match begins.
    auto join =
        OnlinePlay::join(Endpoint{"slow.example", host->port()}, options, c.ports, Clock::now());
    // After 100 ms without a release the join is still connecting.
    drive(
        {host.get(), join.get()}, [] { return false; }, 100ms);
    EXPECT_EQ(join->status(), OnlineStatus::connecting);
    // The release also lets the first, abandoned look-up return.
    held.release();
    ASSERT_TRUE(drive({host.get(), join.get()}, [&] {
        return host->status() == OnlineStatus::playing && join->status() == OnlineStatus::playing;
    }));

    // A name nobody knows is told as such, in words of the resolver's.
    OnlineOptions unknown;
    // The resolver's error text becomes the join's end message word for word.
    unknown.resolver = [](const std::string&, std::string& error) -> std::optional<std::uint32_t> {
        error = "No IPv4 address is known for \"nowhere\".";
        return std::nullopt;
    };
    Side d;
    auto nowhere = OnlinePlay::join(Endpoint{"nowhere", 41414}, unknown, d.ports, Clock::now());
    ASSERT_TRUE(drive({nowhere.get()}, [&] { return nowhere->status() == OnlineStatus::ended; }));
    EXPECT_EQ(nowhere->end(), OnlineEnd::badAddress);
    EXPECT_EQ(nowhere->endMessage(), "No IPv4 address is known for \"nowhere\".");
}

TEST(OnlinePlayTest, NobodyListeningIsNoAnswer) {
    // A port just freed by a host of ours: nothing listens there any more.
    std::uint16_t port = 0;
    {
        Side a;
        // The temporary OnlinePlay is destroyed at the end of this statement, freeing the port;
        // only its number outlives it.
        port = OnlinePlay::host(loopback(), withSeed(1), a.ports, Clock::now())->port();
    }
    Side b;
    OnlineOptions options;
    // A 500 ms connect limit, so noAnswer comes well within the bound.
    options.connectLimit = 500ms;
    auto join = OnlinePlay::join(loopback(port), options, b.ports, Clock::now());
    ASSERT_TRUE(drive({join.get()}, [&] { return join->status() == OnlineStatus::ended; }));
    EXPECT_EQ(join->end(), OnlineEnd::noAnswer) << join->endMessage();
    // The message names the address and port that were tried.
    EXPECT_NE(join->endMessage().find("127.0.0.1:" + std::to_string(port)), std::string::npos);
}

TEST(OnlinePlayTest, AnIPv6AddressIsRefusedWithAReason) {
    Side b;
    auto join =
        OnlinePlay::join(Endpoint{"::1", defaultPort}, OnlineOptions{}, b.ports, Clock::now());
    // The IPv6 address is refused inside join() itself, with no update needed.
    EXPECT_EQ(join->end(), OnlineEnd::badAddress);
    EXPECT_NE(join->endMessage().find("IPv6"), std::string::npos) << join->endMessage();
}

TEST(OnlinePlayTest, APortInUseCannotBeListenedOn) {
    Side a, b;
    auto first = OnlinePlay::host(loopback(), withSeed(1), a.ports, Clock::now());
    ASSERT_EQ(first->status(), OnlineStatus::waitingForPeer);
    // The first host still holds this port, so the second cannot listen on it.
    auto second = OnlinePlay::host(loopback(first->port()), withSeed(1), b.ports, Clock::now());
    EXPECT_EQ(second->end(), OnlineEnd::cannotListen);
    // The message names the port that could not be listened on.
    EXPECT_NE(second->endMessage().find(std::to_string(first->port())), std::string::npos)
        << second->endMessage();
}

} // namespace
} // namespace quorvane::net
