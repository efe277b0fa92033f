// Finding games on the local network without typing: a host answers a small UDP request on the
// discovery port; a joiner broadcasts the request and lists who answered, by host name.
//
// Plain POSIX UDP sockets, not ENet: discovery is one datagram each way, to a broadcast address
// and back, with no connection; an ENet host only speaks its own connected protocol, to one
// address at a time, and cannot broadcast or hear a bare datagram.
//
// Nothing here blocks the game but findGames: the sockets are non-blocking and the responder
// and the browser are polled from the game's loop (their descriptors may be waited on).
// The messages are discovery_messages.h's.
#pragma once

#include "net/discovery_messages.h"
#include "net/endpoint.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvane::net {

// The port a host hears requests on (beside the game's own port, which it announces).
constexpr std::uint16_t discoveryPort = 41415;

using DiscoveryTime = std::chrono::steady_clock::time_point;

// This machine's IPv4 addresses for the host's screen: interfaces that are up, without loopback
// (127/8) and link-local (169.254/16) ones, in the system's order.
struct LocalAddress {
    std::string interfaceName;
    std::string address;           // dotted
    std::string broadcast;         // dotted; empty when the interface has none
    std::uint32_t addressBits = 0; // host byte order
    std::uint32_t netmaskBits = 0; // host byte order
};
std::vector<LocalAddress> localAddresses();

// The machine's name (gethostname) as an answer carries it (advertisedText).
std::string thisMachineName();

// What a host announces.
struct HostAdvert {
    std::string hostName; // cut and made printable by the responder
    std::uint16_t gamePort = defaultPort;
    std::uint8_t protocol = 0; // the game's packet protocol (protocol.h's protocolVersion)
    std::string gameVersion;   // cut and made printable by the responder
};

// Which requests a responder answers: the decisions alone, free of sockets and of the clock.
struct ResponderLimits {
    int answersPerSecond = 16;         // overall (token bucket, the same burst)
    int answersPerSenderPerSecond = 2; // per sender's address (its own bucket)
    bool localSendersOnly = true;      // only senders on one of this machine's networks, or itself
    bool answerOwnProcess = false;     // answer this process's browsers too (tests only)
};

enum class RequestVerdict : std::uint8_t {
    answer,
    malformed, // not a valid request of this version (an answer included: never answered)
    foreign,   // the sender is on none of this machine's networks
    own,       // a request this process sent (a browser of this same game)
    limited,   // over the overall or the sender's rate
};

class RequestGate {
  public:
    explicit RequestGate(ResponderLimits limits);
    // `sender` in host byte order; `networks` the machine's (address, netmask) pairs, loopback
    // always counting as local. A request answered takes a token from both buckets.
    RequestVerdict judge(std::span<const std::uint8_t> bytes, std::uint32_t sender,
                         const std::vector<LocalAddress>& networks, DiscoveryTime now);
    static constexpr std::size_t maxSendersTracked = 64;

  private:
    struct Bucket {
        double tokens = 0;
        DiscoveryTime last{};
        bool started = false;
    };
    static bool take(Bucket& bucket, double perSecond, DiscoveryTime now);
    struct Sender {
        std::uint32_t address = 0;
        Bucket bucket;
    };
    ResponderLimits limits_;
    Bucket overall_;
    std::vector<Sender> senders_;
};

// The host's side. Answers each allowed request with the advert, to the request's sender.
class DiscoveryResponder {
  public:
    struct Options {
        std::string bindAddress;            // dotted; empty: every interface (tests give 127.0.0.1)
        std::uint16_t port = discoveryPort; // 0: one the system picks (tests)
        ResponderLimits limits;
        int maxDatagramsPerPoll = 64; // a flood is read a bounded part per poll
    };
    struct Counts {
        int answered = 0, malformed = 0, foreign = 0, own = 0, limited = 0;
    };

    // Nothing, with the reason in English in `error`, when the socket cannot be opened or bound
    // (the port taken by another program, for one).
    static std::unique_ptr<DiscoveryResponder> open(const HostAdvert& advert,
                                                    const Options& options, std::string& error);
    ~DiscoveryResponder();
    DiscoveryResponder(const DiscoveryResponder&) = delete;
    DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

    // Reads the requests waiting and answers those the gate allows. Never blocks.
    void poll(DiscoveryTime now);
    std::uint16_t port() const { return port_; }
    int descriptor() const { return fd_; }
    const Counts& counts() const { return counts_; }

  private:
    DiscoveryResponder(int fd, std::uint16_t port, const HostAdvert& advert,
                       const Options& options);
    int fd_;
    std::uint16_t port_;
    HostAdvert advert_;
    Options options_;
    RequestGate gate_;
    std::vector<LocalAddress> networks_;
    DiscoveryTime networksRead_{};
    bool networksKnown_ = false;
    Counts counts_;
};

// A game that answered.
struct FoundGame {
    Endpoint endpoint; // the answer's source address, the game's port
    std::string hostName;
    std::string gameVersion;
    std::uint8_t protocol = 0;
    DiscoveryTime lastHeard{};
    // The round trip to it, from its answers (see DiscoveryBrowser); nothing until one is
    // measured, and nothing again once it has stopped answering.
    std::optional<std::chrono::milliseconds> roundTrip;
    bool operator==(const FoundGame&) const = default;
};

// The joiner's side: one nonce for its life; answers to any other are dropped.
//
// The round trip: each request sent is one round; a game's first answer in a round gives one
// sample, from the round's request (its send time, `now` of sendRequest) to the answer's
// arrival (the kernel's receive stamp, read against `now` of the poll that reads it). A game
// keeps its last roundTripSamples samples and shows the smallest, whole milliseconds rounded
// up: the host answers from its loop, so every sample carries some of its polling wait
// besides the link's own time, and the smallest is the one least delayed by it. A game that
// answered neither of the last two rounds (the latest's answer may still be on its way) loses its
// samples and shows none until it answers again. An answer late by more than the time between
// requests counts for the next round: requests carry no sequence, only the browser's nonce.
class DiscoveryBrowser {
  public:
    struct Options {
        std::uint16_t port = discoveryPort; // where hosts listen
        // Where requests go, dotted; empty: 255.255.255.255 and every interface's broadcast
        // address (tests give 127.0.0.1: broadcast on loopback does not reach).
        std::vector<std::string> destinations;
        std::size_t maxGames = 32; // more distinct answers are dropped
        // An answer's round trip ends when the kernel took it in (its receive stamp), not at
        // the poll that reads it; off: at that poll (tests on their own clock).
        bool arrivalStamps = true;
    };
    static std::unique_ptr<DiscoveryBrowser> open(const Options& options, std::string& error);
    ~DiscoveryBrowser();
    DiscoveryBrowser(const DiscoveryBrowser&) = delete;
    DiscoveryBrowser& operator=(const DiscoveryBrowser&) = delete;

    static constexpr std::size_t roundTripSamples = 4;

    // Sends the request to every destination; how many took it (0: no network at all). A
    // request that went anywhere begins a round at `now` (the first form: the steady clock's).
    int sendRequest(DiscoveryTime now);
    int sendRequest();
    // Reads the answers waiting (a bounded number); true when the list changed (a round trip
    // included). One game per address and port: a later answer refreshes its name and
    // lastHeard.
    bool poll(DiscoveryTime now);
    const std::vector<FoundGame>& games() const { return games_; }
    int descriptor() const { return fd_; }
    std::uint64_t nonce() const { return nonce_; }

  private:
    DiscoveryBrowser(int fd, const Options& options, std::uint64_t nonce);
    // One answer read, come at `arrived`: the game added or refreshed, its round trip counted.
    bool heard(FoundGame game, DiscoveryTime arrived);

    // Each game's samples, by the same index as games_.
    struct Timing {
        std::array<std::chrono::steady_clock::duration, roundTripSamples> samples{};
        std::size_t count = 0;       // samples kept, up to roundTripSamples
        std::size_t next = 0;        // where the next sample goes
        std::uint64_t lastRound = 0; // the last round it answered (0: none)
    };
    static std::optional<std::chrono::milliseconds> smallest(const Timing& timing);

    int fd_;
    Options options_;
    std::uint64_t nonce_;
    std::vector<FoundGame> games_;
    std::vector<Timing> timings_;
    std::uint64_t round_ = 0; // requests sent that went anywhere
    DiscoveryTime roundBegan_{};
};

// Browses for `duration` (at most 10 s), the request sent again every 500 ms, and returns what
// answered, in the order first heard. Blocks: for a worker thread or a tool. Nothing, with the
// reason in `error`, when the socket cannot be opened.
std::optional<std::vector<FoundGame>> findGames(const DiscoveryBrowser::Options& options,
                                                std::chrono::milliseconds duration,
                                                std::string& error);

} // namespace quorvane::net
