// What the two ENet carriers (online_play.cpp, online_watch.cpp) share: the farewells, the
// channels and limits, ENet's start, the reading and looking up of addresses, and the settings
// of a connection. For those two files only: it includes ENet.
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
#include <optional>
#include <string>
#include <string_view>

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

} // namespace quorvane::net::enet_link
