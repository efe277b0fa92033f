// What the two ENet carriers (online_play.cpp, online_watch.cpp) share: the farewells, the
// channels and limits, ENet's start, the reading and looking up of addresses, and the settings
// of a connection, a name looked up on a thread of its own and a client's one connection opened.
// For those two files only: it includes ENet.
#pragma once

#include "net/online_play.h"
#include "text/words.h"

#include <enet/enet.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace quorvane::net::enet_link {

// What a side tells the other when it closes the connection (ENet's disconnect data).
enum Farewell : std::uint32_t {
    farewellNone = 0,
    farewellLeft = 1,
    farewellBusy = 2,
    farewellVersion = 3,
    farewellHandshake = 4,
    farewellMatchEnded = 5,
    farewellDesync = 6,
    farewellBadPeer = 7,
    farewellSilent = 8,
    farewellSeriesOver = 9, // to spectators: the host's matches are over, all of them sent
};

constexpr enet_uint8 handshakeChannel = 0;
constexpr enet_uint8 inputChannel = 1;
constexpr std::size_t channels = 2;
// No packet of ours comes near these; a peer cannot make ENet hold more for it.
constexpr std::size_t packetLimit = 1024;
constexpr std::size_t waitingDataLimit = 64 * 1024;
// ENet gives a connection up when a reliable command (its pings among them) stays
// unacknowledged this long. Well above the session's silence limit: on a lossy link a ping
// and its retries can all be lost while the inputs, sent every frame, still get through.
inline std::chrono::milliseconds connectionTimeout(std::chrono::milliseconds silenceLimit) {
    return std::max<std::chrono::milliseconds>(silenceLimit * 3, std::chrono::seconds(15));
}

inline bool enetReady() {
    static const bool ready = [] {
        if (enet_initialize() != 0)
            return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return ready;
}

inline bool looksLikeIPv6(std::string_view host) {
    return host.find(':') != std::string_view::npos;
}

inline std::optional<std::uint32_t> dottedAddress(const std::string& name) {
    in_addr address{};
    if (inet_pton(AF_INET, name.c_str(), &address) == 1)
        return address.s_addr;
    return std::nullopt;
}

using Wording = std::function<std::string(const Words&)>;

inline Wording say(Word word) {
    return [word](const Words& words) { return words(word); };
}

inline Wording noAddressFor(const std::string& name) {
    return [name = printable(name)](const Words& words) {
        return words(Word::onlineNoAddressFor, {name});
    };
}

// The system's look-up of a name (IPv4 only). It may take seconds. Its failure leaves
// `error` empty: the caller words it.
inline std::optional<std::uint32_t> systemResolver(const std::string& name, std::string&) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    const std::uint32_t host =
        reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return host;
}

// An IPv4 address for a dotted address or a name, looked up now (for the host's own address).
inline bool resolve(const std::string& name, enet_uint32& host, Wording& error) {
    if (looksLikeIPv6(name)) {
        error = say(Word::onlineIpv6);
        return false;
    }
    std::optional<std::uint32_t> address = dottedAddress(name);
    std::string unused;
    if (!address)
        address = systemResolver(name, unused);
    if (address)
        host = *address;
    else
        error = noAddressFor(name);
    return address.has_value();
}

// ENet's settings for a connection of ours (see connectionTimeout), and no throttle: our
// packets are few and small, and the throttle drops unreliable ones whenever the round trip
// grows, which on a jittery link is often.
inline void configurePeer(ENetPeer* peer, std::chrono::milliseconds silenceLimit) {
    const auto timeout = static_cast<enet_uint32>(connectionTimeout(silenceLimit).count());
    enet_peer_timeout(peer, 0, timeout, timeout);
}
inline void unthrottle(ENetPeer* peer) {
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                 ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
}

// A host's name looked up on a thread of its own, so that the window stays alive (and Esc gives
// up at once) however long the system takes. The thread shares what it fills: dropping the
// look-up never waits for it.
class NameLookup {
  public:
    struct Result {
        std::optional<std::uint32_t> address;
        Wording error; // without an address: why, in the game's words or the resolver's own
    };
    NameLookup(const std::string& name, Resolver resolver) : state_(std::make_shared<State>()) {
        if (!resolver)
            resolver = systemResolver;
        std::thread([state = state_, resolver = std::move(resolver), name] {
            std::string error;
            std::optional<std::uint32_t> address = resolver(name, error);
            const std::lock_guard<std::mutex> lock(state->mutex);
            state->result.address = address;
            if (error.empty())
                state->result.error = noAddressFor(name);
            else
                state->result.error = [error](const Words&) { return error; };
            state->done = true;
        }).detach();
    }
    // Nothing while the look-up runs.
    std::optional<Result> result() const {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        if (!state_->done)
            return std::nullopt;
        return state_->result;
    }

  private:
    struct State {
        std::mutex mutex;
        bool done = false;
        Result result;
    };
    std::shared_ptr<State> state_;
};

// A client's ENet host and its one connection to `address`:`port`, with our settings. ENet
// failing to make the host or the connection is told apart for the words.
enum class ClientOpening { opened, noHost, noConnection };
inline ClientOpening openClient(std::uint32_t address, std::uint16_t port,
                                std::chrono::milliseconds silenceLimit, ENetHost*& host,
                                ENetPeer*& peer) {
    ENetAddress to{};
    to.host = address;
    to.port = port;
    host = enet_host_create(nullptr, 1, channels, 0, 0);
    if (host == nullptr)
        return ClientOpening::noHost;
    host->maximumPacketSize = packetLimit;
    host->maximumWaitingData = waitingDataLimit;
    peer = enet_host_connect(host, &to, channels, 0);
    if (peer == nullptr)
        return ClientOpening::noConnection;
    configurePeer(peer, silenceLimit);
    return ClientOpening::opened;
}

} // namespace quorvane::net::enet_link
