/*
 * Runs a spectator's side of an online match. It connects to a host over ENet, says `watch` with
 * its versions, and plays the confirmed frames the host sends, kept in a WatchFeed, at the frame
 * pace and about options.behind behind the host. update is the loop's entry: it polls the name
 * lookup, services ENet events into received and disconnected, checks the connect and silence
 * limits, then plays frames and sends acks. An end the host signals while frames are still queued
 * waits in pendingEnd_ until play has shown them. finish is where status becomes ended; the first
 * end wins.
 */
#include "net/online_watch.h"

#include "generated/version.h"
#include "net/enet_link.h"

#include <variant>

namespace quorvane::net {

using namespace enet_link;

namespace {

// The pace of played frames; pollInterval is the wait between updates when no frame is due, linger
// how long the connection is still serviced after the end.
constexpr auto framePeriod = std::chrono::milliseconds(35);
constexpr auto pollInterval = std::chrono::milliseconds(20);
constexpr auto linger = std::chrono::seconds(1);
// Further behind than `behind` by this many frames: played at once, silently.
constexpr int catchUpFrames = 28;
// A late call plays at most this many frames at the pace; the rest wait for the next.
constexpr int framesPerCall = 8;
// Packets that are no message at all, before the host is given up as bad.
constexpr int invalidLimit = 16;

} // namespace

// Owns the ENet host and the one peer, the host being watched.
struct OnlineWatch::Impl {
    // A peer still connected is dropped at once with farewellLeft, and the flush pushes that out
    // before the host is destroyed.
    ~Impl() {
        if (host == nullptr)
            return;
        if (peer != nullptr && peer->state == ENET_PEER_STATE_CONNECTED)
            enet_peer_disconnect_now(peer, farewellLeft);
        enet_host_flush(host);
        enet_host_destroy(host);
    }
    // Reliable messages go on the handshake channel, the rest unsequenced on the input channel.
    // When enet_peer_send fails the packet is destroyed here, since ENet did not take it.
    void send(const Message& message, bool reliable) {
        if (peer == nullptr || peer->state != ENET_PEER_STATE_CONNECTED)
            return;
        const std::vector<std::uint8_t> bytes = encode(message);
        ENetPacket* packet =
            enet_packet_create(bytes.data(), bytes.size(),
                               reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
        if (packet != nullptr &&
            enet_peer_send(peer, reliable ? handshakeChannel : inputChannel, packet) < 0)
            enet_packet_destroy(packet);
    }
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    // The last time given by update, watch or leave; finish and nextDeadline read it because they
    // take no time of their own.
    Time lastNow{};
};

// The match is the window's when outputs gives one, otherwise one built over the same sound and
// drawing; match_ points at whichever is used.
OnlineWatch::OnlineWatch(const WatchOptions& options, const WatchOutputs& outputs)
    : options_(options), outputs_(outputs), impl_(std::make_unique<Impl>()),
      ownMatch_(outputs.match ? nullptr
                              : std::make_unique<OnlineMatch>(outputs.sound, outputs.drawing)),
      match_(outputs.match ? outputs.match : ownMatch_.get()) {
    if (options_.gameVersion.empty())
        options_.gameVersion = quorvane::version;
}

// A window's match is left not quiet, and impl_ goes first so the ENet goodbye is sent while the
// rest still stands.
OnlineWatch::~OnlineWatch() {
    match_->setQuiet(false);
    impl_.reset();
}

// Checks run in order: ENet started, then an empty or IPv6 name, then a dotted address, connected
// at once, then a name lookup. A failure still returns an object, already ended, for the caller to
// read. deadline_ covers both the lookup and the connection.
std::unique_ptr<OnlineWatch> OnlineWatch::watch(const Endpoint& host, const WatchOptions& options,
                                                const WatchOutputs& outputs, Time now) {
    std::unique_ptr<OnlineWatch> w(new OnlineWatch(options, outputs));
    w->impl_->lastNow = now;
    // The host and port joined by a colon, as the user gave them, for messages.
    w->where_ = [where = host.host + ":" + std::to_string(host.port)](const Words&) {
        return where;
    };
    w->port_ = host.port;
    w->deadline_ = now + options.connectLimit;
    if (!enetReady()) {
        w->finish(WatchEnd::noAnswer, say(Word::onlineNetworkNotStarted), farewellNone);
        return w;
    }
    const std::string& name = host.host;
    if (name.empty() || looksLikeIPv6(name)) {
        w->finish(WatchEnd::badAddress,
                  say(name.empty() ? Word::onlineAddressMissing : Word::onlineIpv6), farewellNone);
        return w;
    }
    if (const std::optional<std::uint32_t> address = dottedAddress(name)) {
        w->connectTo(*address);
        return w;
    }
    w->lookup_ = std::make_unique<enet_link::NameLookup>(name, options.resolver);
    return w;
}

// openClient fills impl_'s host and peer; the two failures are worded differently, only the second
// naming the address.
void OnlineWatch::connectTo(std::uint32_t hostAddress) {
    switch (enet_link::openClient(hostAddress, port_, options_.silenceLimit, impl_->host,
                                  impl_->peer)) {
    case enet_link::ClientOpening::opened:
        return;
    case enet_link::ClientOpening::noHost:
        finish(WatchEnd::noAnswer, say(Word::onlineNoConnection), farewellNone);
        return;
    case enet_link::ClientOpening::noConnection:
        finish(WatchEnd::noAnswer, sayWhere(Word::onlineNoConnectionTo), farewellNone);
        return;
    }
}

// Polled on each update until the resolver's thread has an answer or deadline_ passes. A failed
// lookup ends with the resolver's own error.
void OnlineWatch::lookedUp(Time now) {
    const std::optional<enet_link::NameLookup::Result> result = lookup_->result();
    if (!result) {
        if (now >= deadline_) {
            lookup_.reset(); // its thread ends on its own
            finish(
                WatchEnd::noAnswer,
                [where = where_](const Words& w) {
                    return w(Word::onlineLookupTooLong, {printable(where(w))});
                },
                farewellNone);
        }
        return;
    }
    lookup_.reset();
    if (!result->address) {
        finish(WatchEnd::badAddress, result->error, farewellNone);
        return;
    }
    connectTo(*result->address);
}

OnlineWatch::Wording OnlineWatch::sayWhere(Word word) const {
    return [word, where = where_](const Words& w) { return w(word, {where(w)}); };
}

// lingerUntil_ keeps nextDeadline polling for a second so a farewell can still leave. A farewell
// is sent only while the peer is connected and one was asked for; the later disconnect lets
// packets already queued go first.
void OnlineWatch::finish(WatchEnd end, Wording message, std::uint32_t farewell) {
    if (status_ == WatchStatus::ended)
        return;
    status_ = WatchStatus::ended;
    end_ = end;
    endMessage_ = std::move(message);
    lingerUntil_ = impl_->lastNow + linger;
    match_->setQuiet(false);
    if (impl_->host != nullptr && impl_->peer != nullptr && farewell != farewellNone &&
        impl_->peer->state == ENET_PEER_STATE_CONNECTED) {
        enet_peer_disconnect_later(impl_->peer, farewell);
        enet_host_flush(impl_->host);
    }
}

// Only the first end is kept; play carries it out once the feed is empty.
void OnlineWatch::endAfterPlaying(WatchEnd end, Wording message) {
    if (!pendingEnd_)
        pendingEnd_.emplace(end, std::move(message));
}

void OnlineWatch::leave(Time now) {
    impl_->lastNow = now;
    lookup_.reset();
    finish(WatchEnd::left, nullptr, farewellLeft);
}

// Only events of the one peer act on the watch; every received packet is destroyed whether it was
// handled or not.
void OnlineWatch::service(Time now) {
    if (impl_->host == nullptr)
        return;
    ENetEvent event;
    // A bound keeps a flood from holding the window's thread.
    for (int n = 0; n < 256 && enet_host_service(impl_->host, &event, 0) > 0; ++n) {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            // lastHeard_ starts at the connection, so the silence limit counts from there; the
            // Watch message is what the host answers with the feed or a refusal.
            if (event.peer == impl_->peer && status_ == WatchStatus::connecting) {
                connected_ = true;
                unthrottle(event.peer);
                status_ = WatchStatus::waitingForMatch;
                lastHeard_ = now;
                impl_->send(Watch{options_.protocol, options_.gameVersion}, true);
            }
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            if (event.peer == impl_->peer && status_ != WatchStatus::ended)
                received(
                    std::span<const std::uint8_t>(event.packet->data, event.packet->dataLength),
                    now);
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (event.peer == impl_->peer) {
                // The peer is cleared first, so nothing later sends to or disconnects a peer that
                // is gone.
                impl_->peer = nullptr;
                disconnected(event.data);
            }
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
}

// Bytes that decode to no message are counted across the whole connection: the 16th ends the watch
// as a bad host. Only messages that decode, and that the feed accepts, count as heard for the
// silence limit.
void OnlineWatch::received(std::span<const std::uint8_t> bytes, Time now) {
    if (pendingEnd_)
        return; // the host's word is over: what came is played out
    const std::optional<Message> message = decode(bytes);
    if (!message) {
        if (++invalid_ >= invalidLimit)
            finish(WatchEnd::badHost, say(Word::spectatorBadHost), farewellBadPeer);
        return;
    }
    if (const Refuse* refuse = std::get_if<Refuse>(&*message)) {
        if (refuse->reason == RefuseReason::busy) {
            finish(WatchEnd::hostBusy, sayWhere(Word::spectatorHostBusy), farewellNone);
            return;
        }
        finish(
            WatchEnd::versionMismatch,
            [ours = options_.gameVersion, ourProtocol = std::to_string(options_.protocol),
             theirs = printable(refuse->gameVersion),
             protocol = std::to_string(refuse->protocol)](const Words& w) {
                return w(Word::spectatorVersions, {ours, ourProtocol, theirs, protocol});
            },
            farewellVersion);
        return;
    }
    if (feed_.heard(*message) == WatchFeed::Heard::bad) {
        finish(WatchEnd::badHost, say(Word::spectatorBadHost), farewellBadPeer);
        return;
    }
    lastHeard_ = now;
}

// Before any match was seen, the host's farewell is the handshake's answer. An unknown farewell
// before the connection ever opened means no answer; once connected it falls through to the ends
// below. Those ends are deferred, so frames already received are still shown.
void OnlineWatch::disconnected(std::uint32_t farewell) {
    if (status_ == WatchStatus::ended)
        return;
    if (feed_.matches().empty() && !begun_ && matchNumber_ == 0) {
        // Before any match: the handshake's answer.
        switch (farewell) {
        case farewellBusy:
            finish(WatchEnd::hostBusy, sayWhere(Word::spectatorHostBusy), farewellNone);
            return;
        case farewellVersion:
            finish(
                WatchEnd::versionMismatch,
                [where = where_, ours = options_.gameVersion](const Words& w) {
                    return w(Word::onlineOtherVersion, {where(w), ours});
                },
                farewellNone);
            return;
        case farewellHandshake:
            finish(WatchEnd::badHandshake, sayWhere(Word::onlineNotThisGame), farewellNone);
            return;
        default:
            if (!connected_) {
                finish(WatchEnd::noAnswer, sayWhere(Word::onlineNoAnswer), farewellNone);
                return;
            }
        }
    }
    switch (farewell) {
    case farewellSeriesOver:
        endAfterPlaying(WatchEnd::seriesOver, nullptr);
        return;
    case farewellLeft:
        endAfterPlaying(WatchEnd::hostLeft, say(Word::spectatorHostLeft));
        return;
    default:
        endAfterPlaying(WatchEnd::connectionLost, say(Word::spectatorConnectionLost));
        return;
    }
}

// Plays the front match's frame at shown_ with both players' inputs confirmed. When the match
// reports itself over or left for the menu after that frame, no more of its frames are played.
void OnlineWatch::playFrame() {
    const WatchedMatch& front = feed_.matches().front();
    FrameInputs inputs;
    inputs.bits = front.frames[static_cast<std::size_t>(shown_)];
    inputs.confirmed = {true, true};
    match_->advanceFrame(shown_, inputs, false);
    ++shown_;
    const SessionEnd end = match_->confirmed(shown_);
    if (end == SessionEnd::matchOver || end == SessionEnd::quitToMenu)
        gameEnded_ = true;
}

// With behind at 700 ms, behindFrames is 700 / 35 = 20. Each pass either returns or pops a
// finished match, so the bound covers every match the feed can hold.
void OnlineWatch::play(Time now) {
    const int behindFrames = static_cast<int>(options_.behind / framePeriod);
    // Bounded: each pass begins a match or returns, and the feed holds few.
    for (std::size_t pass = 0; pass <= maxQueuedMatches + 1; ++pass) {
        if (feed_.matches().empty()) {
            if (pendingEnd_) {
                auto [end, message] = *pendingEnd_;
                finish(end, message, farewellNone);
            }
            return;
        }
        const WatchedMatch& front = feed_.matches().front();
        if (!begun_) {
            ConfirmedFrames* listener =
                outputs_.replayFor ? outputs_.replayFor(front.number, front.hostPlays) : nullptr;
            match_->begin(front.seed, listener);
            matchNumber_ = front.number;
            hostPlays_ = front.hostPlays;
            shown_ = 0;
            gameEnded_ = false;
            begun_ = true;
            status_ = WatchStatus::watching;
            nextFrameAt_ = now;
        }
        // A match is popped only when it is whole; otherwise play waits for more frames, even
        // after its game has ended.
        const int held = static_cast<int>(front.frames.size());
        known_ = std::max(front.confirmed, held);
        // Nothing more comes for this match: the host ended it, went on to the next, or is
        // gone.
        const bool whole = front.complete() || feed_.matches().size() > 1 || pendingEnd_;
        if (gameEnded_ || shown_ >= held) {
            if (!whole)
                return;
            feed_.popFront();
            begun_ = false;
            if (feed_.matches().empty() && !pendingEnd_)
                status_ = WatchStatus::waitingForMatch;
            continue;
        }
        // Never closer than `behind` to the host's confirmed frames, but for the end of a match
        // that gets nothing more, which plays out at the pace.
        const int behindTarget = std::min(held, known_ - behindFrames);
        const int target = whole ? held : behindTarget;
        // Shown at 40 with a target of 100, the gap of 60 exceeds 28, so frames 40 to 99 play at
        // once with sound muted and the pace restarts one period later.
        if (behindTarget - shown_ > catchUpFrames) {
            // Arrived late, or the host's frames came in a rush: straight to `behind`.
            match_->setQuiet(true);
            while (shown_ < behindTarget && !gameEnded_)
                playFrame();
            match_->setQuiet(false);
            nextFrameAt_ = now + framePeriod;
        } else {
            // At most 8 frames per call, each one period after the last; a late call catches up
            // only that far.
            int played = 0;
            while (now >= nextFrameAt_ && shown_ < target && !gameEnded_ &&
                   played < framesPerCall) {
                playFrame();
                ++played;
                nextFrameAt_ += framePeriod;
            }
            // Waiting for frames, or more due than one call plays: no debt is kept.
            if (now >= nextFrameAt_)
                nextFrameAt_ = now;
        }
        // The picture is presented once per call, whether or not a frame was played.
        match_->present();
        return;
    }
}

// Runs in order: the lookup, the ENet events, the connect limit, the silence limit, then playing
// and acks. A final flush sends whatever was queued during the call.
void OnlineWatch::update(Time now) {
    impl_->lastNow = now;
    if (lookup_)
        lookedUp(now);
    service(now);
    // Not connected by the deadline: the attempt is given up with farewellLeft.
    if (status_ == WatchStatus::connecting && !connected_ && impl_->host != nullptr &&
        now >= deadline_)
        finish(WatchEnd::noAnswer, sayWhere(Word::onlineNoAnswer), farewellLeft);
    if (status_ != WatchStatus::ended) {
        // A host owing frames that stays silent is given up; what came is still shown.
        const bool owed = !feed_.matches().empty() && !feed_.matches().back().complete();
        if (connected_ && owed && !pendingEnd_ && now - lastHeard_ >= options_.silenceLimit) {
            const auto seconds = std::to_string(
                std::chrono::duration_cast<std::chrono::seconds>(options_.silenceLimit).count());
            endAfterPlaying(WatchEnd::hostSilent, [seconds](const Words& w) {
                return w(Word::spectatorHostSilent, {seconds});
            });
            if (impl_->peer != nullptr)
                enet_peer_disconnect_later(impl_->peer, farewellSilent);
        }
        play(now);
        // Acks go unreliable, and stop once the host's end is pending.
        if (const std::optional<WatchAck> ack = feed_.ackDue(); ack && !pendingEnd_)
            impl_->send(*ack, false);
    }
    if (impl_->host != nullptr)
        enet_host_flush(impl_->host);
}

// After the end, polling continues only while a peer remains and the linger lasts; otherwise
// nothing is due. While watching, the next frame's time is used when it comes before the next
// poll.
Time OnlineWatch::nextDeadline() const {
    const Time now = impl_->lastNow;
    if (status_ == WatchStatus::ended)
        return impl_->peer != nullptr && now < lingerUntil_ ? now + pollInterval : Time::max();
    if (status_ == WatchStatus::watching && nextFrameAt_ > now)
        return std::min(now + pollInterval, nextFrameAt_);
    return now + pollInterval;
}

} // namespace quorvane::net
