#include "online_play.h"

#include "version.h"

#include <enet/enet.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <variant>

namespace quorvane::net {

namespace {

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
};

constexpr enet_uint8 handshakeChannel = 0;
constexpr enet_uint8 inputChannel = 1;
constexpr std::size_t channels = 2;
// No packet of ours comes near these; a peer cannot make ENet hold more for it.
constexpr std::size_t packetLimit = 1024;
constexpr std::size_t waitingDataLimit = 64 * 1024;
constexpr auto linger = std::chrono::seconds(1);
constexpr auto pollInterval = std::chrono::milliseconds(20);

bool enetReady() {
    static const bool ready = [] {
        if (enet_initialize() != 0)
            return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return ready;
}

bool looksLikeIPv6(std::string_view host) {
    return host.find(':') != std::string_view::npos;
}

// An IPv4 address for a dotted address or a name (looked up now, IPv4 only).
bool resolve(const std::string& name, enet_uint32& host, std::string& error) {
    if (looksLikeIPv6(name)) {
        error = "IPv6 addresses are not supported: the network library (ENet 1.3.17) speaks "
                "IPv4 only.";
        return false;
    }
    in_addr address{};
    if (inet_pton(AF_INET, name.c_str(), &address) == 1) {
        host = address.s_addr;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        error = "No IPv4 address is known for \"" + name + "\".";
        return false;
    }
    host = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

} // namespace

struct OnlinePlay::Impl final : PacketSender, ScreenDrawing {
    explicit Impl(OnlinePlay& owner) : owner(owner) {}
    ~Impl() override {
        if (host == nullptr)
            return;
        if (peer != nullptr && peer->state == ENET_PEER_STATE_CONNECTED)
            enet_peer_disconnect_now(peer, farewellOnClose);
        enet_host_flush(host);
        enet_host_destroy(host);
    }

    // The inputs: unreliable, not sequenced by ENet (the session orders them itself).
    void sendPacket(std::span<const std::uint8_t> bytes) override {
        send(bytes, ENET_PACKET_FLAG_UNSEQUENCED, inputChannel, peer);
    }
    void sendReliable(const Message& message, ENetPeer* to) {
        const std::vector<std::uint8_t> bytes = encode(message);
        send(bytes, ENET_PACKET_FLAG_RELIABLE, handshakeChannel, to);
    }
    void send(std::span<const std::uint8_t> bytes, enet_uint32 flags, enet_uint8 channel,
              ENetPeer* to) {
        if (to == nullptr || to->state != ENET_PEER_STATE_CONNECTED)
            return;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
        if (packet != nullptr && enet_peer_send(to, channel, packet) < 0)
            enet_packet_destroy(packet);
    }

    // The session's drawing requests: the state they draw is copied to the fixed place first.
    void sync() { owner.idle_ = owner.session_->shownState(); }
    void drawHeader() override {
        sync();
        owner.ports_.drawing.drawHeader();
    }
    void composeFrame() override {
        sync();
        owner.ports_.drawing.composeFrame();
    }
    void drawRoundBanner(Banner banner) override {
        sync();
        owner.ports_.drawing.drawRoundBanner(banner);
    }
    void drawMenuOrHelp() override {}
    void drawPauseBand() override {
        sync();
        owner.ports_.drawing.drawPauseBand();
    }

    OnlinePlay& owner;
    std::uint32_t farewellOnClose = farewellLeft;
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr; // the one peer; on the host, the candidate until its hello
    Time lastNow{};
};

OnlinePlay::OnlinePlay(Role role, const OnlineOptions& options, const OnlinePorts& ports)
    : role_(role), options_(options), ports_(ports), impl_(std::make_unique<Impl>(*this)) {
    if (options_.gameVersion.empty())
        options_.gameVersion = quorvane::version;
    options_.inputDelay = std::clamp(options_.inputDelay, 0, maxInputDelay);
}

OnlinePlay::~OnlinePlay() {
    // The session sends through the connection: it goes first, and the connection says
    // goodbye as the match ended.
    if (session_ && session_->endedOnTheMenu())
        impl_->farewellOnClose = farewellMatchEnded;
    session_.reset();
    impl_.reset();
}

std::unique_ptr<OnlinePlay> OnlinePlay::host(const Endpoint& listenOn, const OnlineOptions& options,
                                             const OnlinePorts& ports, Time now) {
    std::unique_ptr<OnlinePlay> play(new OnlinePlay(Role::host, options, ports));
    play->status_ = OnlineStatus::waitingForPeer;
    play->impl_->lastNow = now;
    play->where_ = (listenOn.host.empty() ? std::string("every interface") : listenOn.host) +
                   ", port " + std::to_string(listenOn.port);
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = listenOn.port;
    std::string error;
    if (!enetReady()) {
        play->finish(OnlineEnd::cannotListen, "The network library could not be started.",
                     farewellNone);
        return play;
    }
    if (!listenOn.host.empty() && !resolve(listenOn.host, address.host, error)) {
        play->finish(OnlineEnd::cannotListen, error, farewellNone);
        return play;
    }
    // Two peers: the player, and room to tell a second one that the match is taken.
    play->impl_->host = enet_host_create(&address, 2, channels, 0, 0);
    if (play->impl_->host == nullptr) {
        play->finish(OnlineEnd::cannotListen,
                     "Cannot listen on " + play->where_ + ": is another program using it?",
                     farewellNone);
        return play;
    }
    play->impl_->host->maximumPacketSize = packetLimit;
    play->impl_->host->maximumWaitingData = waitingDataLimit;
    play->port_ = play->impl_->host->address.port;
    return play;
}

std::unique_ptr<OnlinePlay> OnlinePlay::join(const Endpoint& hostAddress,
                                             const OnlineOptions& options, const OnlinePorts& ports,
                                             Time now) {
    std::unique_ptr<OnlinePlay> play(new OnlinePlay(Role::join, options, ports));
    play->status_ = OnlineStatus::connecting;
    play->impl_->lastNow = now;
    play->where_ = hostAddress.host + ":" + std::to_string(hostAddress.port);
    play->port_ = hostAddress.port;
    ENetAddress address{};
    address.port = hostAddress.port;
    std::string error;
    if (!enetReady()) {
        play->finish(OnlineEnd::noAnswer, "The network library could not be started.",
                     farewellNone);
        return play;
    }
    if (hostAddress.host.empty() || !resolve(hostAddress.host, address.host, error)) {
        play->finish(OnlineEnd::badAddress,
                     error.empty() ? "The address of the machine to join is missing." : error,
                     farewellNone);
        return play;
    }
    play->impl_->host = enet_host_create(nullptr, 1, channels, 0, 0);
    if (play->impl_->host == nullptr) {
        play->finish(OnlineEnd::noAnswer, "No network connection could be opened.", farewellNone);
        return play;
    }
    play->impl_->host->maximumPacketSize = packetLimit;
    play->impl_->host->maximumWaitingData = waitingDataLimit;
    play->impl_->peer = enet_host_connect(play->impl_->host, &address, channels, 0);
    if (play->impl_->peer == nullptr) {
        play->finish(OnlineEnd::noAnswer, "No connection to " + play->where_ + " could be opened.",
                     farewellNone);
        return play;
    }
    play->deadline_ = now + options.connectLimit;
    return play;
}

std::string OnlinePlay::versionsText(const std::string& theirVersion,
                                     unsigned theirProtocol) const {
    return "This game is " + options_.gameVersion + " (protocol " +
           std::to_string(options_.protocol) + "); the other player's is " +
           printable(theirVersion) + " (protocol " + std::to_string(theirProtocol) +
           "). Both need the same version.";
}

void OnlinePlay::finish(OnlineEnd end, std::string message, std::uint32_t farewell) {
    if (status_ == OnlineStatus::ended)
        return;
    status_ = OnlineStatus::ended;
    end_ = end;
    endMessage_ = std::move(message);
    lingerUntil_ = impl_->lastNow + linger;
    if (impl_->host != nullptr && impl_->peer != nullptr) {
        if (farewell != farewellNone)
            enet_peer_disconnect_later(impl_->peer, farewell);
        enet_host_flush(impl_->host);
    }
}

void OnlinePlay::dropCandidate(std::uint32_t farewell) {
    if (impl_->peer != nullptr)
        enet_peer_disconnect_now(impl_->peer, farewell);
    impl_->peer = nullptr;
}

void OnlinePlay::startMatch(std::uint64_t seed, Time now) {
    SessionConfig config;
    config.localPlayer = localPlayer();
    config.inputDelay = options_.inputDelay;
    config.seed = seed;
    config.silenceLimit = options_.silenceLimit;
    session_ = std::make_unique<RollbackSession>(config, ports_.sound, *impl_, *impl_);
    idle_ = session_->shownState();
    session_->start(now);
    status_ = OnlineStatus::playing;
}

void OnlinePlay::connected(void* peerHandle, Time now) {
    auto* peer = static_cast<ENetPeer*>(peerHandle);
    if (role_ == Role::join) {
        if (peer == impl_->peer && status_ == OnlineStatus::connecting)
            impl_->sendReliable(Hello{options_.protocol, options_.gameVersion}, peer);
        return;
    }
    if (status_ == OnlineStatus::waitingForPeer && impl_->peer == nullptr) {
        impl_->peer = peer;
        deadline_ = now + options_.helloLimit;
        return;
    }
    // The match is taken (or over): the newcomer is told so and let go.
    impl_->sendReliable(Refuse{options_.protocol, RefuseReason::busy, options_.gameVersion}, peer);
    enet_peer_disconnect_later(peer, farewellBusy);
}

void OnlinePlay::received(void* peerHandle, std::span<const std::uint8_t> bytes, Time now) {
    auto* peer = static_cast<ENetPeer*>(peerHandle);
    if (peer != impl_->peer || status_ == OnlineStatus::ended)
        return; // nobody's but the one peer's packets count
    if (status_ == OnlineStatus::playing) {
        session_->receive(bytes, now);
        return;
    }
    const std::optional<Message> message = decode(bytes);
    if (role_ == Role::host) {
        const Hello* hello = message ? std::get_if<Hello>(&*message) : nullptr;
        if (hello == nullptr) {
            dropCandidate(farewellHandshake); // and wait for another
            return;
        }
        if (hello->protocol != options_.protocol || hello->gameVersion != options_.gameVersion) {
            impl_->sendReliable(
                Refuse{options_.protocol, RefuseReason::versionMismatch, options_.gameVersion},
                peer);
            finish(OnlineEnd::versionMismatch, versionsText(hello->gameVersion, hello->protocol),
                   farewellVersion);
            return;
        }
        std::uint64_t seed = 0;
        if (options_.seed) {
            seed = *options_.seed;
        } else {
            std::random_device device;
            seed = (static_cast<std::uint64_t>(device()) << 32) | device();
        }
        impl_->sendReliable(Welcome{options_.gameVersion, seed}, peer);
        startMatch(seed, now);
        return;
    }
    if (message) {
        if (const auto* welcome = std::get_if<Welcome>(&*message)) {
            if (welcome->gameVersion != options_.gameVersion) {
                finish(OnlineEnd::versionMismatch,
                       versionsText(welcome->gameVersion, protocolVersion), farewellVersion);
                return;
            }
            startMatch(welcome->seed, now);
            return;
        }
        if (const auto* refuse = std::get_if<Refuse>(&*message)) {
            if (refuse->reason == RefuseReason::busy)
                finish(OnlineEnd::hostBusy,
                       "The game at " + where_ + " already has its second player.", farewellNone);
            else
                finish(OnlineEnd::versionMismatch,
                       versionsText(refuse->gameVersion, refuse->protocol), farewellNone);
            return;
        }
    }
    finish(OnlineEnd::badHandshake,
           "The machine at " + where_ + " does not answer as this game does.", farewellHandshake);
}

void OnlinePlay::disconnected(void* peerHandle, std::uint32_t farewell, Time now) {
    auto* peer = static_cast<ENetPeer*>(peerHandle);
    if (peer != impl_->peer)
        return; // a refused newcomer going away
    impl_->peer = nullptr;
    switch (status_) {
    case OnlineStatus::waitingForPeer:
        return; // the candidate went away before its hello: wait on
    case OnlineStatus::connecting:
        if (farewell == farewellBusy)
            finish(OnlineEnd::hostBusy, "The game at " + where_ + " already has its second player.",
                   farewellNone);
        else if (farewell == farewellVersion)
            finish(OnlineEnd::versionMismatch,
                   "The game at " + where_ + " is another version than this one (" +
                       options_.gameVersion + ").",
                   farewellNone);
        else
            finish(OnlineEnd::noAnswer, "No answer from " + where_ + ".", farewellNone);
        return;
    case OnlineStatus::playing:
        if (farewell == farewellDesync) {
            finish(OnlineEnd::desync,
                   "The other machine found that the two games no longer agree; the match has "
                   "stopped.",
                   farewellNone);
            return;
        }
        // A match that ended on the other machine has ended here too once the inputs that
        // came before the farewell are confirmed.
        if (farewell == farewellMatchEnded)
            session_->update(now, PlayerCommand{});
        if (!session_->ended())
            session_->peerLeft(); // update() ends the match with it
        break;
    case OnlineStatus::ended:
        return;
    }
}

void OnlinePlay::service(Time now) {
    if (impl_->host == nullptr)
        return;
    ENetEvent event;
    // Every event that has come in; a bound keeps a flood from holding the window's thread.
    for (int n = 0; n < 256 && enet_host_service(impl_->host, &event, 0) > 0; ++n) {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            connected(event.peer, now);
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            received(event.peer,
                     std::span<const std::uint8_t>(event.packet->data, event.packet->dataLength),
                     now);
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            disconnected(event.peer, event.data, now);
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
}

void OnlinePlay::update(Time now, const PlayerCommand& held) {
    impl_->lastNow = now;
    service(now);
    if (status_ == OnlineStatus::waitingForPeer && impl_->peer != nullptr && now >= deadline_)
        dropCandidate(farewellHandshake);
    if (status_ == OnlineStatus::connecting && now >= deadline_)
        finish(OnlineEnd::noAnswer, "No answer from " + where_ + ".", farewellLeft);
    if (status_ == OnlineStatus::ended && session_ && session_->endedOnTheMenu() &&
        !farewellSent_) {
        // The other machine may still need inputs of ours to see the end: they go on until
        // it has them all, a second at most.
        session_->update(now, held);
        if (impl_->peer == nullptr) {
            farewellSent_ = true;
        } else if (session_->settled() || now >= lingerUntil_) {
            enet_peer_disconnect_later(impl_->peer, farewellMatchEnded);
            farewellSent_ = true;
        }
    }
    if (status_ == OnlineStatus::playing) {
        session_->update(now, held);
        if (session_->ended()) {
            static constexpr struct {
                SessionEnd session;
                OnlineEnd end;
                Farewell farewell;
            } ends[] = {
                // The farewell of a match ended on the menu comes once the other side has
                // every input (see above).
                {SessionEnd::matchOver, OnlineEnd::matchOver, farewellNone},
                {SessionEnd::quitToMenu, OnlineEnd::quitToMenu, farewellNone},
                {SessionEnd::peerLeft, OnlineEnd::peerLeft, farewellNone},
                {SessionEnd::peerSilent, OnlineEnd::peerSilent, farewellSilent},
                {SessionEnd::desync, OnlineEnd::desync, farewellDesync},
                {SessionEnd::badPeer, OnlineEnd::badPeer, farewellBadPeer},
            };
            for (const auto& e : ends)
                if (e.session == session_->endReason())
                    finish(e.end, session_->endMessage(), e.farewell);
        }
    }
    if (impl_->host != nullptr)
        enet_host_flush(impl_->host);
}

void OnlinePlay::pressScreenKey(std::uint16_t virtualKey) {
    if (session_ && status_ == OnlineStatus::playing)
        session_->pressScreenKey(virtualKey);
}

Time OnlinePlay::nextDeadline() const {
    const Time now = impl_->lastNow;
    switch (status_) {
    case OnlineStatus::playing:
        return std::min(session_->nextDeadline(), now + pollInterval * 2);
    case OnlineStatus::ended:
        return impl_->peer != nullptr && now < lingerUntil_ + linger ? now + pollInterval
                                                                     : Time::max();
    default:
        return now + pollInterval;
    }
}

void OnlinePlay::leave(Time now) {
    impl_->lastNow = now;
    finish(OnlineEnd::left, "You have left the match.", farewellLeft);
}

std::string OnlinePlay::statusText() const {
    switch (status_) {
    case OnlineStatus::waitingForPeer:
        return "Waiting for the other player on " + where_ + ".";
    case OnlineStatus::connecting:
        return "Connecting to " + where_ + ".";
    case OnlineStatus::playing:
        return std::string("Playing online as player ") + (localPlayer() == 1 ? "1" : "2") + ".";
    case OnlineStatus::ended:
        return endMessage_;
    }
    return {};
}

OnlinePlay::WireCount OnlinePlay::wireCount() const {
    WireCount count;
    if (const ENetHost* host = impl_->host) {
        count.bytesSent = host->totalSentData;
        count.packetsSent = host->totalSentPackets;
        count.bytesReceived = host->totalReceivedData;
        count.packetsReceived = host->totalReceivedPackets;
    }
    return count;
}

const MatchState& OnlinePlay::shownState() const {
    return idle_;
}

} // namespace quorvane::net
