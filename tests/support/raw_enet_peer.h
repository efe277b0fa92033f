// An ENet client of our own making on the loopback interface, to send a host what a real game
// would not, and to keep what it answers. For the tests that link ENet.
#pragma once

#include "net/protocol.h"

#include <enet/enet.h>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace quorvane::net {

class RawPeer {
  public:
    explicit RawPeer(std::uint16_t port) {
        host_ = enet_host_create(nullptr, 1, 2, 0, 0);
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        peer_ = enet_host_connect(host_, &address, 2, 0);
    }
    ~RawPeer() {
        if (peer_ != nullptr && peer_->state == ENET_PEER_STATE_CONNECTED)
            enet_peer_disconnect_now(peer_, 0);
        enet_host_flush(host_);
        enet_host_destroy(host_);
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    // Services the connection; keeps what comes in.
    void service() {
        ENetEvent event;
        for (int n = 0; n < 1000 && enet_host_service(host_, &event, 0) > 0; ++n) {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
                connected = true;
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                disconnected = true;
                farewell = event.data;
            }
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                received.emplace_back(event.packet->data,
                                      event.packet->data + event.packet->dataLength);
                enet_packet_destroy(event.packet);
            }
        }
    }
    // Reliable on the first channel, or unreliable on the second (the inputs').
    void send(const std::vector<std::uint8_t>& bytes, bool reliable = true) {
        if (peer_->state != ENET_PEER_STATE_CONNECTED)
            return;
        ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(),
                                           reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        enet_peer_send(peer_, reliable ? 0 : 1, p);
        enet_host_flush(host_);
    }
    // The first message of this type received, if any.
    template <typename M> std::optional<M> first() const {
        for (const auto& bytes : received)
            if (const std::optional<Message> m = decode(bytes))
                if (const M* found = std::get_if<M>(&*m))
                    return *found;
        return std::nullopt;
    }

    bool connected = false;
    bool disconnected = false;
    std::uint32_t farewell = 0;
    std::vector<std::vector<std::uint8_t>> received;

  private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
};

} // namespace quorvane::net
