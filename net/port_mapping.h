// The home router asked to forward the game's UDP port while this machine hosts: UPnP-IGD
// first, then NAT-PMP; the public address learnt from the router; the mapping leased for a
// bounded time, renewed at half its lease while hosting and removed when hosting ends (a crash
// leaves only a lease that runs out). All of it on a worker thread of its own: the game's loop
// only reads the status, which never waits on the network.
//
// Every router reply is outside input: `checkRouterReply` takes it only with a valid public
// IPv4 address, the port asked for, and a lease; text longer than an address is refused.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quorvane::net {

enum class MappingProtocol { upnp, natpmp };

enum class MappingPhase {
    opening, // asking the routers (also while a lost mapping is asked for again)
    open,    // forwarded: the public address and port are known
    failed,  // no mapping; `failure` says why
    closed,  // removed (or never made) after `close()`
};

enum class MappingFailure {
    none,
    noRouterAnswered, // neither protocol heard from a router within its bound
    routerRefused,    // a router answered but would not forward the port (or answered nonsense)
    noPublicAddress,  // the router's own outside address is not public (a second NAT before it)
};

struct MappingStatus {
    MappingPhase phase = MappingPhase::opening;
    MappingFailure failure = MappingFailure::none;
    std::string publicAddress; // dotted IPv4 when open, else empty
    std::uint16_t publicPort = 0;
    MappingProtocol protocol = MappingProtocol::upnp; // meaningful when open
    std::chrono::seconds lease{0};                    // as granted (at most the one asked)
    int renewals = 0;                                 // leases renewed since it opened
    std::string detail; // English, for the log: what the router said, printable and short
    bool operator==(const MappingStatus&) const = default;
};

// What a router reported about a mapping, unchecked. The numbers are wide so that nonsense
// survives until it is checked.
struct RouterReply {
    std::string publicAddress;                // the router's outside address, as text
    std::int64_t publicPort = 0;              // the outside port granted
    std::int64_t privatePort = 0;             // the inside port it forwards to
    std::optional<std::int64_t> leaseSeconds; // the lease granted; nothing: not stated
};

struct CheckedMapping {
    std::string publicAddress;
    std::uint16_t publicPort = 0;
    std::chrono::seconds lease{0};
};

struct ReplyVerdict {
    std::optional<CheckedMapping> mapping;                  // set when taken
    MappingFailure failure = MappingFailure::routerRefused; // else why not
    std::string reason;                                     // else in English
};

// The reply taken when: the address is a dotted IPv4 of at most 15 characters (no leading
// zeros, no spaces) that is public (not private, shared, loopback, link-local, documentation,
// benchmarking, multicast, reserved or broadcast; else `noPublicAddress`); the inside port is
// `port`; the outside port is 1 to 65535 (a NAT-PMP router may grant another than asked); a
// stated lease is 1 second or more (capped at `lease`; not stated: `lease`).
ReplyVerdict checkRouterReply(const RouterReply& reply, std::uint16_t port,
                              std::chrono::seconds lease);

// (Addresses are read by net/join_code.h's parseDottedAddress.)
// Whether an address (host order) is reachable from the internet at large.
bool isPublicIpv4(std::uint32_t address);
std::string ipv4Text(std::uint32_t address);

// When a lease granted is renewed: at half of it, never sooner than a second.
std::chrono::milliseconds renewalDelay(std::chrono::seconds lease);

// One way of asking a router (UPnP-IGD, NAT-PMP; a stand-in in the tests). Called from the
// mapper's worker only; each call returns within the bounds it was made with.
class RouterProtocol {
  public:
    struct Outcome {
        bool answered = false;            // some router answered at all
        std::optional<RouterReply> reply; // set when it says the port is forwarded
        std::string detail;               // why not, when not (English)
    };
    virtual ~RouterProtocol() = default;
    virtual MappingProtocol protocol() const = 0;
    // Finds the router, learns its outside address and asks for the mapping `port` -> `port`.
    virtual Outcome open(std::uint16_t port, std::chrono::seconds lease) = 0;
    // Asks for the same mapping again, to the router found by `open`.
    virtual Outcome renew(std::uint16_t port, std::chrono::seconds lease) = 0;
    // Removes the mapping from the router found by `open` (bounded; failures are let pass).
    virtual void remove(std::uint16_t port) = 0;
};

struct PortMapperOptions {
    std::uint16_t port = 0;                        // the game's UDP port
    std::chrono::milliseconds answerTimeout{2000}; // per protocol, per request
    std::chrono::seconds lease{3600};              // asked of the router
    bool useUpnp = true;
    bool useNatPmp = true;
};

// The two real protocols, through miniupnpc and libnatpmp.
std::unique_ptr<RouterProtocol> makeUpnpProtocol(std::chrono::milliseconds answerTimeout);
std::unique_ptr<RouterProtocol> makeNatPmpProtocol(std::chrono::milliseconds answerTimeout);

class PortMapper {
  public:
    // Starts at once on a worker thread, with the real protocols the options choose.
    explicit PortMapper(const PortMapperOptions& options);
    // The same over the protocols given, tried in their order.
    PortMapper(const PortMapperOptions& options,
               std::vector<std::unique_ptr<RouterProtocol>> protocols);
    // Closes and waits for the worker (bounded by the protocols' own bounds).
    ~PortMapper();
    PortMapper(const PortMapper&) = delete;
    PortMapper& operator=(const PortMapper&) = delete;

    MappingStatus status() const;
    // Asks for the mapping to be removed and returns at once; the status turns `closed` when
    // it is gone (at once if none was made).
    void close();
    // Waits until the status leaves `opening` (or `timeout`); the status then.
    MappingStatus waitSettled(std::chrono::milliseconds timeout) const;
    // Waits until the status is `closed` (or `timeout`); whether it is.
    bool waitClosed(std::chrono::milliseconds timeout) const;

  private:
    void run();
    bool openWithAny();
    void publish(const MappingStatus& status);
    bool waitForCloseOr(std::chrono::steady_clock::time_point until);

    PortMapperOptions options_;
    std::vector<std::unique_ptr<RouterProtocol>> protocols_;
    RouterProtocol* active_ = nullptr; // the worker's: the protocol holding the mapping
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    MappingStatus status_;
    bool closeAsked_ = false;
    std::thread worker_;
};

const char* mappingProtocolName(MappingProtocol protocol);
const char* mappingFailureText(MappingFailure failure); // English, for the log

} // namespace quorvane::net
