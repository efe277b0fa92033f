/*
 * Runs one network connection for online play over ENet, from listening or connecting, through the
 * matches, to the farewell. A host accepts peers as candidates until one says hello as the player,
 * measures the link with probes, then sends a Welcome with the seed and the input delay; a joiner
 * resolves the address, says hello and starts on that welcome. update() drives everything on each
 * pass: it services ENet events, routing each packet to the spectator hub, the probe meter, the
 * handshake, the RematchTalk or the RollbackSession, then advances the session and presents the
 * match. finish() is the one way into the ended state, after which farewells and spectators are
 * settled within the linger time.
 */
#include "net/online_play.h"

#include "generated/version.h"
#include "net/enet_link.h"
#include "net/handshake.h"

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

using namespace enet_link;

namespace {

// After finish(), inputs and farewells may go on until lingerUntil_, one second on, and
// nextDeadline keeps polling for one second more.
constexpr auto linger = std::chrono::seconds(1);
// The wait between polls when nothing else falls due.
constexpr auto pollInterval = std::chrono::milliseconds(20);
// Peers connected to a waiting host that have not said hello yet, at most.
constexpr std::size_t maxCandidates = 7;
// The probes (connection_quality.h): while the host measures before its welcome, and during
// the match.
constexpr auto handshakePingInterval = std::chrono::milliseconds(30);
// sendPingIfDue probes every 500 ms while playing and every 30 ms in any other state, as while the
// host measures before its welcome.
constexpr auto matchPingInterval = std::chrono::milliseconds(500);
// Measuring ends after 5 echoes, after 1 s once any echo has come, or after 3 s with none: 2
// echoes within the first second end it at 1 s.
constexpr int handshakeEchoes = 5;
constexpr auto measureTime = std::chrono::seconds(1);
constexpr auto measureTimeWithoutEcho = std::chrono::seconds(3);
} // namespace

// Holds the ENet host and its peers, and is the session's PacketSender for the input traffic.
struct OnlinePlay::Impl final : PacketSender {
    explicit Impl(OnlinePlay& owner) : owner(owner) {}
    // Peers still connected are dropped at once with the farewell chosen in OnlinePlay's
    // destructor; the flush lets those notices leave before the host is destroyed.
    ~Impl() override {
        if (host == nullptr)
            return;
        if (peer != nullptr && peer->state == ENET_PEER_STATE_CONNECTED)
            enet_peer_disconnect_now(peer, farewellOnClose);
        for (ENetPeer* spectator : spectators)
            if (spectator->state == ENET_PEER_STATE_CONNECTED)
                enet_peer_disconnect_now(spectator, spectatorFarewell);
        enet_host_flush(host);
        enet_host_destroy(host);
    }

    // The inputs: unreliable, not sequenced by ENet (the session orders them itself).
    void sendPacket(std::span<const std::uint8_t> bytes) override {
        send(bytes, ENET_PACKET_FLAG_UNSEQUENCED, inputChannel, peer);
    }
    // Encodes a handshake or rematch message and sends it reliably on the handshake channel.
    void sendReliable(const Message& message, ENetPeer* to) {
        const std::vector<std::uint8_t> bytes = encode(message);
        send(bytes, ENET_PACKET_FLAG_RELIABLE, handshakeChannel, to);
    }
    void send(std::span<const std::uint8_t> bytes, enet_uint32 flags, enet_uint8 channel,
              ENetPeer* to) {
        // Sending to no peer, or to one that is not connected, does nothing, so callers need not
        // check.
        if (to == nullptr || to->state != ENET_PEER_STATE_CONNECTED)
            return;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
        // A packet that ENet did not accept is destroyed here.
        if (packet != nullptr && enet_peer_send(to, channel, packet) < 0)
            enet_packet_destroy(packet);
    }

    OnlinePlay& owner;
    // The code the peer hears when this object goes away; the destructor changes it to
    // farewellMatchEnded after a match the game ended.
    std::uint32_t farewellOnClose = farewellLeft;
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr; // the one peer (on the host, once it has said hello)
    struct Candidate {
        ENetPeer* peer;
        Time deadline; // for its hello
    };
    std::vector<Candidate> candidates; // host: connected, no hello yet
    std::vector<ENetPeer*> spectators; // host: welcomed spectators
    std::uint32_t spectatorFarewell = farewellLeft;
    // The time of the latest update, chooseAfterMatch or leave; finish and nextDeadline count from
    // it.
    Time lastNow{};
};

// A match supplied in outputs is used as it is; otherwise this object owns one, which sounds and
// draws through outputs.
OnlinePlay::OnlinePlay(Role role, const OnlineOptions& options, const OnlinePlayOutputs& outputs)
    : role_(role), options_(options), outputs_(outputs), impl_(std::make_unique<Impl>(*this)),
      ownMatch_(outputs.match ? nullptr
                              : std::make_unique<OnlineMatch>(outputs.sound, outputs.drawing)),
      match_(outputs.match ? outputs.match : ownMatch_.get()) {
    // An empty game version means this build's own version.
    if (options_.gameVersion.empty())
        options_.gameVersion = quorvane::version;
    // A fixed delay is held to 0..maxInputDelay, so -2 becomes 0; autoInputDelay is left for
    // measure() to replace.
    if (options_.inputDelay != autoInputDelay)
        options_.inputDelay = std::clamp(options_.inputDelay, 0, maxInputDelay);
}

OnlinePlay::~OnlinePlay() {
    // The session sends through the connection: it goes first, and the connection says
    // goodbye as the match ended.
    if (session_ && session_->endedByTheGame() && status_ != OnlineStatus::betweenMatches)
        impl_->farewellOnClose = farewellMatchEnded;
    // Impl's destructor cannot reach the hub, so the spectators' farewell is settled here first.
    impl_->spectatorFarewell = spectatorFarewell();
    session_.reset();
    impl_.reset();
}

// Listens on every interface or on one resolved address. Any failure ends the object at once with
// cannotListen, but it is still returned so that its end can be shown.
std::unique_ptr<OnlinePlay> OnlinePlay::host(const Endpoint& listenOn, const OnlineOptions& options,
                                             const OnlinePlayOutputs& outputs, Time now) {
    std::unique_ptr<OnlinePlay> play(new OnlinePlay(Role::host, options, outputs));
    play->status_ = OnlineStatus::waitingForPeer;
    play->impl_->lastNow = now;
    play->meter_ = QualityMeter(now);
    // where_ builds the wording for the listening place on demand, for the status line and the
    // messages.
    play->where_ = [host = listenOn.host, port = std::to_string(listenOn.port)](const Words& w) {
        return host.empty() ? w(Word::listenEveryInterface, {port})
                            : w(Word::listenAt, {host, port});
    };
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = listenOn.port;
    Wording error;
    if (!enetReady()) {
        play->finish(OnlineEnd::cannotListen, say(Word::onlineNetworkNotStarted), farewellNone);
        return play;
    }
    // A named interface is resolved into address.host; otherwise ENET_HOST_ANY stays.
    if (!listenOn.host.empty() && !resolve(listenOn.host, address.host, error)) {
        play->finish(OnlineEnd::cannotListen, error, farewellNone);
        return play;
    }
    // The player's candidates, room to tell a newcomer that the match is taken, and the
    // spectators' seats.
    const int seats = std::max(0, options.maxSpectators);
    SpectatorLimits limits;
    limits.maxSpectators = seats;
    limits.silenceLimit = options.silenceLimit;
    play->hub_ = std::make_unique<WatchHub>(limits);
    // With maxSpectators 4 this asks for 7 + 1 + 4 = 12 peer slots; a negative maxSpectators
    // counts as 0.
    play->impl_->host = enet_host_create(
        &address, maxCandidates + 1 + static_cast<std::size_t>(seats), channels, 0, 0);
    if (play->impl_->host == nullptr) {
        play->finish(OnlineEnd::cannotListen, play->sayWhere(Word::onlineCannotListen),
                     farewellNone);
        return play;
    }
    // ENet's packet-size and waiting-data limits bound what one peer can make the host hold.
    play->impl_->host->maximumPacketSize = packetLimit;
    play->impl_->host->maximumWaitingData = waitingDataLimit;
    // port_ is read back from the created host's address.
    play->port_ = play->impl_->host->address.port;
    return play;
}

std::unique_ptr<OnlinePlay> OnlinePlay::join(const Endpoint& hostAddress,
                                             const OnlineOptions& options,
                                             const OnlinePlayOutputs& outputs, Time now) {
    // A joiner starts in the connecting state, and its connect limit runs from this moment.
    std::unique_ptr<OnlinePlay> play(new OnlinePlay(Role::join, options, outputs));
    play->status_ = OnlineStatus::connecting;
    play->impl_->lastNow = now;
    play->meter_ = QualityMeter(now);
    play->where_ = [where = hostAddress.host + ":" +
                            std::to_string(hostAddress.port)](const Words&) { return where; };
    play->port_ = hostAddress.port;
    play->deadline_ = now + options.connectLimit; // the look-up's time counts
    if (!enetReady()) {
        play->finish(OnlineEnd::noAnswer, say(Word::onlineNetworkNotStarted), farewellNone);
        return play;
    }
    const std::string& name = hostAddress.host;
    // No host name, or one that looks like IPv6, ends the join as a bad address before anything is
    // sent.
    if (name.empty() || looksLikeIPv6(name)) {
        play->finish(OnlineEnd::badAddress,
                     say(name.empty() ? Word::onlineAddressMissing : Word::onlineIpv6),
                     farewellNone);
        return play;
    }
    // A dotted address needs no look-up and connects at once.
    if (const std::optional<std::uint32_t> address = dottedAddress(name)) {
        play->connectTo(*address);
        return play;
    }
    // A name: looked up on a thread of its own.
    play->lookup_ = std::make_unique<enet_link::NameLookup>(name, options.resolver);
    return play;
}

// Opens the client host and its one peer; on success the hello goes out from connected(), once
// ENet reports the connection.
void OnlinePlay::connectTo(std::uint32_t hostAddress) {
    switch (enet_link::openClient(hostAddress, port_, options_.silenceLimit, impl_->host,
                                  impl_->peer)) {
    case enet_link::ClientOpening::opened:
        return;
    case enet_link::ClientOpening::noHost:
        finish(OnlineEnd::noAnswer, say(Word::onlineNoConnection), farewellNone);
        return;
    case enet_link::ClientOpening::noConnection:
        finish(OnlineEnd::noAnswer, sayWhere(Word::onlineNoConnectionTo), farewellNone);
        return;
    }
}

// Polled from update() while a look-up runs: nothing happens until the look-up answers or the
// connect deadline passes.
void OnlinePlay::lookedUp(Time now) {
    const std::optional<enet_link::NameLookup::Result> result = lookup_->result();
    if (!result) {
        if (now >= deadline_) {
            lookup_.reset(); // its thread ends on its own
            finish(
                OnlineEnd::noAnswer,
                [where = where_](const Words& w) {
                    return w(Word::onlineLookupTooLong, {printable(where(w))});
                },
                farewellNone);
        }
        return;
    }
    // The look-up is finished with either way; a failure carries its own wording.
    lookup_.reset();
    if (!result->address) {
        finish(OnlineEnd::badAddress, result->error, farewellNone);
        return;
    }
    connectTo(*result->address);
}

// The wording holds copies of both sides' versions and protocols, with the peer's version made
// printable, so it can be shown at any later time.
OnlinePlay::Wording OnlinePlay::versionsText(const std::string& theirVersion,
                                             unsigned theirProtocol) const {
    return [ours = options_.gameVersion, ourProtocol = std::to_string(options_.protocol),
            theirs = printable(theirVersion),
            protocol = std::to_string(theirProtocol)](const Words& w) {
        return w(Word::onlineVersions, {ours, ourProtocol, theirs, protocol});
    };
}

OnlinePlay::Wording OnlinePlay::sayWhere(Word word) const {
    return [word, where = where_](const Words& w) { return w(word, {where(w)}); };
}

// The one way into the ended state: a second call changes nothing, so the first end's reason and
// message stand.
void OnlinePlay::finish(OnlineEnd end, Wording message, std::uint32_t farewell) {
    if (status_ == OnlineStatus::ended)
        return;
    if (status_ == OnlineStatus::betweenMatches) {
        farewellSent_ = true; // the last match's farewell is this end's own
        endedBetweenMatches_ = true;
    }
    status_ = OnlineStatus::ended;
    end_ = end;
    endMessage_ = std::move(message);
    // Lingering counts from the last update's time, not from a fresh clock reading.
    lingerUntil_ = impl_->lastNow + linger;
    if (impl_->host != nullptr) {
        // The peer is let go after what is already queued to it, and farewellNone leaves it
        // connected for now; candidates still without a hello are let go in any case.
        if (impl_->peer != nullptr && farewell != farewellNone)
            enet_peer_disconnect_later(impl_->peer, farewell);
        for (const Impl::Candidate& c : impl_->candidates)
            enet_peer_disconnect_later(c.peer, farewellLeft);
        impl_->candidates.clear();
        enet_host_flush(impl_->host);
    }
}

// Removes a peer from the candidates and lets it go with the given farewell.
void OnlinePlay::dropCandidate(void* peerHandle, std::uint32_t farewell) {
    auto* peer = static_cast<ENetPeer*>(peerHandle);
    auto& candidates = impl_->candidates;
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [&](const Impl::Candidate& c) { return c.peer == peer; }),
                     candidates.end());
    // A broken handshake is cut off at once, with nothing queued that it still needs.
    if (farewell == farewellHandshake)
        enet_peer_disconnect_now(peer, farewell);
    else // after what was sent to it (a refusal)
        enet_peer_disconnect_later(peer, farewell);
}

// With a seed option, match n gets seed + n - 1, so seed 100 gives 100, 101 and 102 for matches 1
// to 3; otherwise two 32-bit draws from random_device fill the 64 bits.
std::uint64_t OnlinePlay::seedFor(int match) const {
    if (options_.seed)
        return *options_.seed + static_cast<std::uint64_t>(match - 1);
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) | device();
}

// Starts a match on both the game and the wire: a new RematchTalk for this match number, then the
// session configured with the local player and the delay, and the match begun before the session
// that drives it.
void OnlinePlay::startMatch(std::uint64_t seed, int inputDelay, Time now) {
    talk_ = std::make_unique<RematchTalk>(role_ == Role::host, matchNumber_, hostPlays_);
    SessionConfig config;
    config.localPlayer = localPlayer();
    config.inputDelay = inputDelay;
    delayInUse_ = inputDelay;
    // Measuring is over once a match starts, and the next probe is due half a second on.
    measuringSince_.reset();
    nextPing_ = now + matchPingInterval;
    config.heldBits = heldRecordBits;
    config.silenceLimit = options_.silenceLimit;
    config.lastFrame = options_.lastFrame;
    match_->begin(seed, outputs_.confirmed);
    // The hub takes the previous session's last frames before that session is replaced below.
    if (hub_) {
        if (session_)
            hub_->record(*session_); // the last match's final frames
        hub_->beginMatch(matchNumber_, hostPlays_, seed);
    }
    // The session plays match_ and sends through impl_, so impl_ must outlive it, as the
    // destructor ensures.
    session_ = std::make_unique<RollbackSession>(config, *match_, *impl_);
    session_->start(now);
    status_ = OnlineStatus::playing;
}

void OnlinePlay::connected(void* peerHandle, Time now) {
    auto* peer = static_cast<ENetPeer*>(peerHandle);
    if (role_ == Role::join) {
        // Only the joiner's own connection, while it is still connecting, sends the hello.
        if (peer == impl_->peer && status_ == OnlineStatus::connecting) {
            unthrottle(peer);
            impl_->sendReliable(Hello{options_.protocol, options_.gameVersion}, peer);
        }
        return;
    }
    // A player or a spectator: its first message says which.
    if (status_ != OnlineStatus::ended && impl_->candidates.size() < maxCandidates) {
        configurePeer(peer, options_.silenceLimit);
        unthrottle(peer);
        impl_->candidates.push_back(Impl::Candidate{peer, now + options_.helloLimit});
        return;
    }
    // The match is taken (or over): the newcomer is told so and let go.
    impl_->sendReliable(Refuse{options_.protocol, RefuseReason::busy, options_.gameVersion}, peer);
    enet_peer_disconnect_later(peer, farewellBusy);
}

// Routes one packet in turn: a spectator's acknowledgements, even after the end; then, unless
// ended, probes, a candidate's first words, the player's session or rematch traffic, and last the
// joiner's handshake.
void OnlinePlay::received(void* peerHandle, std::span<const std::uint8_t> bytes, Time now) {
    auto* peer = static_cast<ENetPeer*>(peerHandle);
    if (hub_ && hub_->has(spectatorId(peer))) {
        // Its acknowledgements count until its farewell, after the end too.
        if (hub_->heard(spectatorId(peer), bytes, now) != SpectatorDrop::none)
            enet_peer_disconnect_later(peer, farewellBadPeer);
        return;
    }
    if (status_ == OnlineStatus::ended)
        return;
    if (probeReceived(peer, bytes, now))
        return;
    if (role_ == Role::host && isCandidate(peer)) {
        candidateHeard(peer, bytes, now);
        return;
    }
    if (status_ == OnlineStatus::playing || status_ == OnlineStatus::betweenMatches) {
        if (peer != impl_->peer) // nobody's but the one peer's packets count
            return;
        // The message type sits in the third byte, as probeReceived also reads it; a rematch ask
        // or start goes to the rematch talk instead of the session.
        const bool rematchMessage =
            bytes.size() >= 3 && (bytes[2] == static_cast<std::uint8_t>(MessageType::rematchAsk) ||
                                  bytes[2] == static_cast<std::uint8_t>(MessageType::rematchStart));
        if (rematchMessage)
            rematchHeard(bytes, now);
        else // between matches: the last match's acknowledgements, or the next's first inputs
            session_->receive(bytes, now);
        return;
    }
    using Step = HandshakeAnswer::Step;
    if (role_ == Role::host)
        return; // the player has said hello; nothing else is wanted before the welcome
    if (peer != impl_->peer)
        return;
    // The joiner reads the host's answer: wait for more, start with the welcome's seed and delay,
    // or end on a mismatch, a busy host, or anything it does not recognise.
    const HandshakeAnswer answer = joinerHears(bytes, options_.gameVersion);
    switch (answer.step) {
    case Step::wait:
        return;
    case Step::start:
        startMatch(answer.seed, answer.inputDelay, now);
        return;
    case Step::versionMismatch:
        finish(OnlineEnd::versionMismatch, versionsText(answer.theirVersion, answer.theirProtocol),
               farewellVersion);
        return;
    case Step::hostBusy:
        finish(OnlineEnd::hostBusy, sayWhere(Word::onlineHostBusy), farewellNone);
        return;
    case Step::bad:
        break;
    }
    // A packet that fits no handshake step ends the join as not this game.
    finish(OnlineEnd::badHandshake, sayWhere(Word::onlineNotThisGame), farewellHandshake);
}

bool OnlinePlay::isCandidate(void* peer) const {
    return std::any_of(impl_->candidates.begin(), impl_->candidates.end(),
                       [&](const Impl::Candidate& c) { return c.peer == peer; });
}

void OnlinePlay::candidateHeard(void* peerHandle, std::span<const std::uint8_t> bytes, Time now) {
    auto* peer = static_cast<ENetPeer*>(peerHandle);
    using Step = HandshakeAnswer::Step;
    const std::optional<Message> message = decode(bytes);
    // A watch request makes a spectator, whatever the player's seat is doing.
    if (const Watch* watch = message ? std::get_if<Watch>(&*message) : nullptr) {
        spectatorArrives(peer, *watch, now);
        return;
    }
    // The seat counts as taken once a player is being measured, or once the host has left the
    // waiting state.
    if (status_ != OnlineStatus::waitingForPeer || measuringSince_) {
        // The player's seat is taken: a player is told so, anything else let go.
        if (message && std::holds_alternative<Hello>(*message)) {
            impl_->sendReliable(Refuse{options_.protocol, RefuseReason::busy, options_.gameVersion},
                                peer);
            dropCandidate(peer, farewellBusy);
        } else {
            dropCandidate(peer, farewellHandshake);
        }
        return;
    }
    {
        // hostHears checks the hello against this game's version and protocol.
        const HandshakeAnswer answer = hostHears(bytes, options_.gameVersion, options_.protocol);
        if (answer.step == Step::versionMismatch) {
            // Told so; the host waits on for a player of its own version.
            impl_->sendReliable(
                Refuse{options_.protocol, RefuseReason::versionMismatch, options_.gameVersion},
                peer);
            dropCandidate(peer, farewellVersion);
            // turnedAway_ changes the waiting text to say a player was refused.
            turnedAway_ = true;
            return;
        }
        if (answer.step != Step::start) {
            dropCandidate(peer, farewellHandshake); // and wait for another
            return;
        }
        // The player: every other candidate, silent so far, is told that the match is taken
        // (a spectator says `watch` as it connects). Newcomers from now on are heard out: a
        // player is refused as busy at its hello, a spectator taken at its watch.
        for (const Impl::Candidate& other : std::vector<Impl::Candidate>(impl_->candidates)) {
            if (other.peer == peer)
                continue;
            impl_->sendReliable(Refuse{options_.protocol, RefuseReason::busy, options_.gameVersion},
                                other.peer);
            dropCandidate(other.peer, farewellBusy);
        }
        // Clearing the list also takes the player off the candidates, so its hello deadline no
        // longer applies.
        impl_->candidates.clear();
        impl_->peer = peer;
        // The link is measured before the welcome (measure()).
        meter_ = QualityMeter(now);
        measuringSince_ = now;
        // Setting nextPing_ to now makes the first probe go out at once.
        nextPing_ = now;
        sendPingIfDue(now);
    }
}

void OnlinePlay::spectatorArrives(void* peerHandle, const Watch& watch, Time now) {
    auto* peer = static_cast<ENetPeer*>(peerHandle);
    // A spectator must match both the protocol and the version exactly.
    if (watch.protocol != options_.protocol || watch.gameVersion != options_.gameVersion) {
        impl_->sendReliable(
            Refuse{options_.protocol, RefuseReason::versionMismatch, options_.gameVersion}, peer);
        dropCandidate(peer, farewellVersion);
        return;
    }
    auto& candidates = impl_->candidates;
    // The spectator leaves the candidates before it is seated, so its hello deadline no longer
    // applies and a busy refusal below lets it go only once.
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [&](const Impl::Candidate& c) { return c.peer == peer; }),
                     candidates.end());
    if (!hub_ || !hub_->add(spectatorId(peer), now)) {
        // Every seat taken (or none at all).
        impl_->sendReliable(Refuse{options_.protocol, RefuseReason::busy, options_.gameVersion},
                            peer);
        enet_peer_disconnect_later(peer, farewellBusy);
        return;
    }
    impl_->spectators.push_back(peer);
}

// Feeds the hub the session's frames, sends what the hub queues, drops the spectators it gave up
// on and, once hosting has ended, releases the rest.
void OnlinePlay::serveSpectators(Time now) {
    if (!hub_)
        return;
    if (session_)
        hub_->record(*session_);
    std::vector<WatchHub::Send> sends;
    std::vector<WatchHub::Dropped> dropped;
    hub_->update(now, sends, dropped);
    for (const WatchHub::Send& send : sends) {
        auto* to = reinterpret_cast<ENetPeer*>(send.to);
        const std::vector<std::uint8_t> bytes = encode(send.message);
        if (send.reliable)
            impl_->send(bytes, ENET_PACKET_FLAG_RELIABLE, handshakeChannel, to);
        else
            impl_->send(bytes, ENET_PACKET_FLAG_UNSEQUENCED, inputChannel, to);
    }
    // Spectators the hub dropped hear farewellSilent.
    for (const WatchHub::Dropped& d : dropped)
        spectatorGone(reinterpret_cast<ENetPeer*>(d.who), farewellSilent);
    // Hosting is over: each spectator is let go once it has every frame, or the linger second
    // is over.
    if (status_ == OnlineStatus::ended && !impl_->spectators.empty() &&
        (hub_->caughtUp() || now >= lingerUntil_))
        for (ENetPeer* peer : std::vector<ENetPeer*>(impl_->spectators))
            spectatorGone(peer, spectatorFarewell());
}

// Spectators hear that the series is over once the hub reports the match over; otherwise they hear
// that the host left.
std::uint32_t OnlinePlay::spectatorFarewell() const {
    return hub_ && hub_->matchOver() ? farewellSeriesOver : farewellLeft;
}

// farewellNone is used for a peer already disconnected, which only needs forgetting.
void OnlinePlay::spectatorGone(void* peerHandle, std::uint32_t farewell) {
    auto* peer = static_cast<ENetPeer*>(peerHandle);
    auto& list = impl_->spectators;
    list.erase(std::remove(list.begin(), list.end(), peer), list.end());
    if (hub_)
        hub_->remove(spectatorId(peer));
    if (farewell != farewellNone)
        enet_peer_disconnect_later(peer, farewell);
}

int OnlinePlay::spectators() const {
    return hub_ ? hub_->count() : 0;
}

// Sorts out a departure: a spectator or a waiting candidate is forgotten, a player measured before
// its welcome sends the host back to waiting, and otherwise the one peer's farewell code picks the
// end.
void OnlinePlay::disconnected(void* peerHandle, std::uint32_t farewell, Time now) {
    auto* peer = static_cast<ENetPeer*>(peerHandle);
    if (std::find(impl_->spectators.begin(), impl_->spectators.end(), peer) !=
        impl_->spectators.end()) {
        spectatorGone(peer, farewellNone);
        return;
    }
    if (role_ == Role::host && isCandidate(peer)) {
        auto& candidates = impl_->candidates;
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [&](const Impl::Candidate& c) { return c.peer == peer; }),
                         candidates.end());
        return;
    }
    if (status_ == OnlineStatus::waitingForPeer) {
        if (measuringSince_ && peer == impl_->peer) {
            // The player went away before its welcome: wait for another.
            measuringSince_.reset();
            impl_->peer = nullptr;
            return;
        }
        // A candidate went away before its hello: wait on.
        auto& candidates = impl_->candidates;
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [&](const Impl::Candidate& c) { return c.peer == peer; }),
                         candidates.end());
        return;
    }
    if (peer != impl_->peer)
        return; // a refused newcomer going away
    impl_->peer = nullptr;
    switch (status_) {
    case OnlineStatus::waitingForPeer:
        return;
    case OnlineStatus::connecting:
        // While connecting, the host's farewell code tells a busy host or another version apart
        // from no answer.
        if (farewell == farewellBusy)
            finish(OnlineEnd::hostBusy, sayWhere(Word::onlineHostBusy), farewellNone);
        else if (farewell == farewellVersion)
            finish(
                OnlineEnd::versionMismatch,
                [where = where_, ours = options_.gameVersion](const Words& w) {
                    return w(Word::onlineOtherVersion, {where(w), ours});
                },
                farewellNone);
        else
            finish(OnlineEnd::noAnswer, sayWhere(Word::onlineNoAnswer), farewellNone);
        return;
    case OnlineStatus::betweenMatches:
        // Whoever chose the menu said so first: the other side closing now left, or the link
        // failed.
        if (farewell == farewellNone || farewell == farewellSilent)
            finish(OnlineEnd::connectionLost, nullptr, farewellNone);
        else
            finish(OnlineEnd::peerLeft, nullptr, farewellNone);
        return;
    case OnlineStatus::playing:
        // The other side's desync report ends the match here with its own wording.
        if (farewell == farewellDesync) {
            finish(OnlineEnd::desync, say(Word::onlinePeerSawDesync), farewellNone);
            return;
        }
        // A match that ended on the other machine has ended here too once the inputs that
        // came before the farewell are confirmed.
        if (farewell == farewellMatchEnded)
            updateSession(now, PlayerCommand{});
        if (!session_->ended()) {
            // update() ends the match with it. No farewell at all: ENet gave the connection
            // up, or the other side vanished without a word; "silent": the other side heard
            // nothing from this one. Either way the link failed, nobody left.
            if (farewell == farewellNone || farewell == farewellSilent)
                session_->connectionLost();
            else
                session_->peerLeft();
        }
        break;
    case OnlineStatus::ended:
        return;
    }
}

// Handles up to 256 queued ENet events without waiting; any remaining events wait for the next
// call.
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
            // The packet is freed once handled, so received() and what it calls must not keep the
            // span.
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

// One pass of the connection: the look-up, events, candidate and connect deadlines, probes or
// measuring, the post-end linger, the match or the gap between matches, and then the spectators
// and a flush.
void OnlinePlay::update(Time now, const PlayerCommand& held) {
    impl_->lastNow = now;
    if (lookup_)
        lookedUp(now);
    service(now);
    // Walks a copy again, because dropCandidate erases from the list.
    for (const Impl::Candidate& c : std::vector<Impl::Candidate>(impl_->candidates))
        if (now >= c.deadline)
            dropCandidate(c.peer, farewellHandshake);
    // A joiner not welcomed by the deadline gives up and tells the host it left.
    if (status_ == OnlineStatus::connecting && now >= deadline_)
        finish(OnlineEnd::noAnswer, sayWhere(Word::onlineNoAnswer), farewellLeft);
    if (measuringSince_ && status_ == OnlineStatus::waitingForPeer)
        measure(now);
    else if ((status_ == OnlineStatus::connecting && peerProbes_) ||
             status_ == OnlineStatus::playing)
        sendPingIfDue(now);
    meter_.expire(now);
    if (status_ == OnlineStatus::ended && session_ && session_->endedByTheGame() &&
        !farewellSent_) {
        // The other machine may still need inputs of ours to see the end: they go on until
        // it has them all, a second at most.
        updateSession(now, held);
        // With no peer left there is nobody to bid farewell; otherwise the farewell goes once the
        // session has settled or the linger second is over, whichever comes first.
        if (impl_->peer == nullptr) {
            farewellSent_ = true;
        } else if (session_->settled() || now >= lingerUntil_) {
            enet_peer_disconnect_later(impl_->peer, farewellMatchEnded);
            farewellSent_ = true;
        }
    }
    // No new input is given between matches, so 0 goes in.
    if (status_ == OnlineStatus::betweenMatches) {
        // The last match's inputs go on until the other machine has them all.
        session_->update(now, 0);
    }
    if (status_ == OnlineStatus::playing) {
        updateSession(now, held);
        // A won match is checked first and leads to the rematch choice; every other end maps
        // through the table to an OnlineEnd and the farewell to send.
        if (session_->endReason() == SessionEnd::matchOver) {
            matchWon(now);
        } else if (session_->ended()) {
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
                {SessionEnd::connectionLost, OnlineEnd::connectionLost, farewellNone},
                {SessionEnd::desync, OnlineEnd::desync, farewellDesync},
                {SessionEnd::badPeer, OnlineEnd::badPeer, farewellBadPeer},
            };
            // The words for these are the window's.
            for (const auto& e : ends)
                if (e.session == session_->endReason())
                    finish(e.end, nullptr, e.farewell);
        }
    }
    serveSpectators(now);
    if (impl_->host != nullptr)
        enet_host_flush(impl_->host);
}

void OnlinePlay::matchWon(Time now) {
    status_ = OnlineStatus::betweenMatches;
    const MatchState& final = match_->confirmedMatch();
    // The winner is read from the confirmed match: player 1 when wins1 reached 5, otherwise player
    // 2.
    const int winner = final.wins1 >= 5 ? 1 : 2;
    (winner == localPlayer() ? series_.thisMachine : series_.other) += 1;
    afterMatch(now); // the other side may have chosen already
}

// Ignored outside the gap between matches. The choice may produce an ask for the other side, and
// the outcome is checked at once.
void OnlinePlay::chooseAfterMatch(AfterMatchChoice choice, Time now) {
    if (status_ != OnlineStatus::betweenMatches)
        return;
    impl_->lastNow = now;
    if (const std::optional<RematchAsk> ask = talk_->choose(choice))
        impl_->sendReliable(*ask, impl_->peer);
    afterMatch(now);
    if (impl_->host != nullptr)
        enet_host_flush(impl_->host);
}

// A message the rematch talk does not accept ends everything as a bad peer; farewellSent_ is set
// so that the match-ended farewell does not follow.
void OnlinePlay::rematchHeard(std::span<const std::uint8_t> bytes, Time now) {
    const std::optional<Message> message = decode(bytes);
    if (!message || !talk_ || !talk_->heard(*message)) {
        // No game of ours sends that now: the other machine is not to be trusted.
        farewellSent_ = true;
        finish(OnlineEnd::badPeer, nullptr, farewellBadPeer);
        return;
    }
    afterMatch(now);
}

// Acts on the rematch talk's outcome; undecided waits for the next choice or message.
void OnlinePlay::afterMatch(Time now) {
    if (status_ != OnlineStatus::betweenMatches)
        return;
    using Outcome = RematchTalk::Outcome;
    switch (talk_->outcome()) {
    case Outcome::undecided:
        return;
    case Outcome::rematch: {
        // The next match's seed is chosen for its number; only the host sends the RematchStart,
        // and each side then adopts the match number and who plays which side from it.
        const RematchStart next = talk_->nextMatch(seedFor(matchNumber_ + 1));
        if (role_ == Role::host)
            impl_->sendReliable(next, impl_->peer);
        matchNumber_ = next.match;
        hostPlays_ = next.hostPlays;
        startMatch(next.seed, delayInUse_, now); // the same delay, on the same link
        return;
    }
    case Outcome::toMenu:
    case Outcome::refused:
    case Outcome::peerToMenu: {
        // Choosing the menu, a refusal, and the other side leaving for the menu each map to their
        // own end.
        const OnlineEnd end = talk_->outcome() == Outcome::toMenu    ? OnlineEnd::toMenu
                              : talk_->outcome() == Outcome::refused ? OnlineEnd::rematchRefused
                                                                     : OnlineEnd::peerToMenu;
        finish(end, nullptr, farewellLeft);
        return;
    }
    }
}

// Gives the session the held command with no screen keys; the picture is drawn only while the
// session still runs.
void OnlinePlay::updateSession(Time now, const PlayerCommand& held) {
    session_->update(now, packInput(FrameInput{held, 0}));
    if (!session_->ended())
        match_->present();
}

// Screen keys are added to the next input as bits, and only while playing.
void OnlinePlay::pressScreenKey(std::uint16_t virtualKey) {
    if (session_ && status_ == OnlineStatus::playing)
        session_->addToNextInput(packInput(FrameInput{{}, screenKeyOf(virtualKey)}));
}

// How long the caller may wait. While playing, this is the session's deadline but at most 40 ms.
// After the end, 20 ms polls go on while a peer or spectator remains, up to a second past the
// linger, 2 s after finish; then there is no deadline.
Time OnlinePlay::nextDeadline() const {
    const Time now = impl_->lastNow;
    switch (status_) {
    case OnlineStatus::playing:
        return std::min(session_->nextDeadline(), now + pollInterval * 2);
    case OnlineStatus::betweenMatches:
        return now + pollInterval;
    case OnlineStatus::ended:
        return (impl_->peer != nullptr || !impl_->spectators.empty()) && now < lingerUntil_ + linger
                   ? now + pollInterval
                   : Time::max();
    default:
        return now + pollInterval;
    }
}

// Leaving stops a running look-up without waiting for it and ends with farewellLeft to the peer.
void OnlinePlay::leave(Time now) {
    impl_->lastNow = now;
    lookup_.reset(); // a look-up still running is not waited for
    finish(OnlineEnd::left, say(Word::onlineYouLeft), farewellLeft);
}

// The status line, worded by the caller's Words; the ended state shows the end's own message.
std::string OnlinePlay::statusText(const Words& words) const {
    switch (status_) {
    case OnlineStatus::waitingForPeer:
        if (measuringSince_)
            return words(Word::onlineMeasuring);
        return words(turnedAway_ ? Word::onlineWaitingTurnedAway : Word::onlineWaitingOn,
                     {where_(words)});
    case OnlineStatus::connecting:
        return words(Word::onlineConnectingTo, {where_(words)});
    case OnlineStatus::playing:
        return words(Word::onlinePlayingAs, {localPlayer() == 1 ? "1" : "2"});
    case OnlineStatus::betweenMatches:
        return words(Word::onlineRematchKeys);
    case OnlineStatus::ended:
        return endMessage(words);
    }
    return {};
}

// A quick check of the size and the type byte keeps other packets from being decoded here.
bool OnlinePlay::probeReceived(void* peer, std::span<const std::uint8_t> bytes, Time now) {
    if (bytes.size() != probeSize || bytes[2] != static_cast<std::uint8_t>(MessageType::probe))
        return false;
    const std::optional<Message> message = decode(bytes);
    const Probe* probe = message ? std::get_if<Probe>(&*message) : nullptr;
    if (probe == nullptr)
        return false; // not a valid probe: the handshake or the session refuses it
    // Only the one peer's: a candidate's probes before its hello are ignored.
    if (peer != impl_->peer || impl_->peer == nullptr)
        return true;
    // A probe that is not an echo shows the other side is measuring; from then on a connecting
    // joiner probes back.
    if (!probe->echo)
        peerProbes_ = true;
    // The meter may answer a probe with an echo, which is sent unreliably like the inputs.
    if (const std::optional<Probe> echo = meter_.heard(*probe, now))
        impl_->send(encode(*echo), ENET_PACKET_FLAG_UNSEQUENCED, inputChannel, impl_->peer);
    return true;
}

// Probes the one peer when due, then schedules the next probe by the current state.
void OnlinePlay::sendPingIfDue(Time now) {
    if (impl_->peer == nullptr || now < nextPing_)
        return;
    impl_->send(encode(meter_.ping(now)), ENET_PACKET_FLAG_UNSEQUENCED, inputChannel, impl_->peer);
    nextPing_ =
        now + (status_ == OnlineStatus::playing ? matchPingInterval : handshakePingInterval);
}

// Runs on each update while the host measures. Once enough echoes or time have gathered, the delay
// is chosen from the measured quality unless it was fixed, and the welcome goes out with the first
// match's seed.
void OnlinePlay::measure(Time now) {
    const Time since = *measuringSince_;
    const int echoes = meter_.answered();
    const bool enough = echoes >= handshakeEchoes || (echoes > 0 && now - since >= measureTime) ||
                        now - since >= measureTimeWithoutEcho;
    if (!enough) {
        sendPingIfDue(now);
        return;
    }
    const int delay = options_.inputDelay == autoInputDelay ? chooseInputDelay(meter_.quality())
                                                            : options_.inputDelay;
    const std::uint64_t seed = seedFor(1);
    // The delay travels as one byte, and the host starts its match at once without waiting for a
    // reply.
    impl_->sendReliable(Welcome{options_.gameVersion, seed, static_cast<std::uint8_t>(delay)},
                        impl_->peer);
    startMatch(seed, delay, now);
}

// ENet's running totals for the host; all zero when there is no host.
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
    return match_->picture();
}

} // namespace quorvane::net
