// libFuzzer target over everything a peer can send. The first byte picks how the rest is read:
//   even: raw packets, each after a length byte (a length of 0 moves the clock one frame);
//         every packet also goes through the decoder alone, and one it takes must encode back
//         to exactly its bytes;
//   odd:  input packets built from the bytes with frame numbers near the session's own (so
//         that guesses, rollbacks, checks and the windows' edges are reached), sent encoded.
// Either way the bytes go to a rollback session whose clock moves between packets: nothing
// may crash it, make it play further past the other side than it may, or make it send a
// packet of its own that the decoder would refuse. Raw packets also go to the talk after a
// won match (net/rematch.h) on both sides, each having chosen from the first byte: whatever it
// takes, the next match it gives must be one the encoder sends. Raw probes go to a quality meter as
// well, which pings at each frame: its echoes must be valid probes answering the ping, and what it
// measures must stay in range. Raw packets go to a spectator's feed (net/watch_feed.h), whose
// matches must stay few and within their bounds, and to the host's spectator hub as one
// spectator's (net/watch_hub.h), which is served at each frame: what it sends must encode,
// and no packet may move the spectator's acknowledgement past the frames it was sent.
#include "game/no_output.h"
#include "net/connection_quality.h"
#include "net/frame_input.h"
#include "net/online_match.h"
#include "net/protocol.h"
#include "net/rematch.h"
#include "net/rollback_session.h"
#include "net/watch_feed.h"
#include "net/watch_hub.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

using namespace quorvane;
using namespace quorvane::net;

void require(bool condition) {
    if (!condition)
        std::abort();
}

class Checked final : public PacketSender {
  public:
    void sendPacket(std::span<const std::uint8_t> bytes) override {
        require(bytes.size() <= maxMessageSize);
        const std::optional<Message> m = decode(bytes);
        require(m && std::holds_alternative<Inputs>(*m));
    }
};

void checkTalk(RematchTalk& talk, std::span<const std::uint8_t> bytes) {
    const std::optional<Message> m = decode(bytes);
    if (!m || !talk.heard(*m))
        return;
    if (talk.outcome() == RematchTalk::Outcome::rematch) {
        const RematchStart next = talk.nextMatch(1);
        require(next.match == talk.match() + 1 && (next.hostPlays == 1 || next.hostPlays == 2));
        require(decode(encode(next)).has_value());
    }
}

void checkFeed(WatchFeed& feed, std::span<const std::uint8_t> bytes) {
    const std::optional<Message> m = decode(bytes);
    if (!m)
        return;
    feed.heard(*m);
    require(feed.matches().size() <= maxQueuedMatches);
    for (const WatchedMatch& match : feed.matches())
        require(static_cast<int>(match.frames.size()) <= maxWatchedFrames &&
                (!match.over || static_cast<int>(match.frames.size()) <= match.confirmed));
    if (const std::optional<WatchAck> ack = feed.ackDue())
        require(decode(encode(*ack)).has_value());
}

// The frames of one match sent to a spectator, at most.
struct SentFrames {
    int match = 0;
    int frames = 0;
};

void serveHub(WatchHub& hub, Time now, SentFrames& sent) {
    std::vector<WatchHub::Send> sends;
    std::vector<WatchHub::Dropped> dropped;
    hub.update(now, sends, dropped);
    for (const WatchHub::Send& send : sends) {
        require(decode(encode(send.message)).has_value());
        if (const auto* m = std::get_if<WatchInputs>(&send.message)) {
            if (m->match != sent.match)
                sent = SentFrames{m->match, 0};
            sent.frames = std::max(sent.frames, static_cast<int>(m->firstFrame + m->count));
        }
    }
}

void checkDecoder(std::span<const std::uint8_t> bytes) {
    const std::optional<Message> m = decode(bytes);
    if (m) {
        const std::vector<std::uint8_t> again = encode(*m);
        require(again.size() == bytes.size());
        require(std::equal(again.begin(), again.end(), bytes.begin()));
    }
}

class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool more() const { return at_ < bytes_.size(); }
    std::uint8_t byte() { return more() ? bytes_[at_++] : 0; }
    std::span<const std::uint8_t> take(std::size_t n) {
        n = std::min(n, bytes_.size() - at_);
        const std::span<const std::uint8_t> s = bytes_.subspan(at_, n);
        at_ += n;
        return s;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

std::uint32_t near(int base, std::uint8_t offset) {
    const long v = static_cast<long>(base) + static_cast<std::int8_t>(offset);
    return static_cast<std::uint32_t>(v < 0 ? 0 : v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    Reader in(std::span<const std::uint8_t>(data + 1, size - 1));
    const bool built = data[0] & 1;

    NoOutput quiet;
    Checked out;
    SessionConfig config;
    config.localPlayer = 1 + (data[0] >> 1 & 1);
    config.inputDelay = data[0] >> 2 & 7;
    config.heldBits = heldRecordBits;
    OnlineMatch game(quiet, quiet);
    game.begin(data[0]);
    RollbackSession session(config, game, out);
    RematchTalk hostTalk(true, 1 + (data[0] >> 5 & 1), 1 + (data[0] >> 6 & 1));
    RematchTalk joinTalk(false, 1 + (data[0] >> 5 & 1), 1 + (data[0] >> 6 & 1));
    const auto choice = static_cast<AfterMatchChoice>(1 + (data[0] >> 7 & 1));
    hostTalk.choose(choice);
    joinTalk.choose(choice);
    Time now{};
    QualityMeter meter(now);
    WatchFeed feed;
    WatchHub hub;
    constexpr SpectatorId watcher = 1;
    hub.add(watcher, now);
    hub.beginMatch(1, 1, data[0]);
    SentFrames sentToWatcher;
    session.start(now);
    session.update(now, 0);
    int packets = 0;
    while (in.more() && packets++ < 2000) {
        const std::uint8_t length = in.byte();
        if (length == 0) {
            now += std::chrono::milliseconds(35);
            FrameInput held;
            held.command.bomb = packets & 1;
            held.command.right = packets & 2;
            session.update(now, packInput(held));
            game.present();
            meter.ping(now);
            hub.addFrame(packInput(held), static_cast<InputBits>(packets & inputBitsMask));
            if (packets % 500 == 0) {
                hub.endMatch();
                hub.beginMatch(hub.matchNumber() + 1, 2, data[0]);
            }
            serveHub(hub, now, sentToWatcher);
            continue;
        }
        if (!built) {
            const std::span<const std::uint8_t> bytes = in.take(length);
            checkDecoder(bytes);
            checkTalk(hostTalk, bytes);
            checkTalk(joinTalk, bytes);
            checkFeed(feed, bytes);
            hub.heard(watcher, bytes, now);
            require(!hub.has(watcher) || hub.watching(watcher) != sentToWatcher.match ||
                    hub.acknowledged(watcher) <= sentToWatcher.frames);
            session.receive(bytes, now);
            const std::optional<Message> m = decode(bytes);
            if (const Probe* probe = m ? std::get_if<Probe>(&*m) : nullptr) {
                const std::optional<Probe> echo = meter.heard(*probe, now);
                require(!echo || (!probe->echo && echo->echo && echo->sequence == probe->sequence &&
                                  echo->stamp == probe->stamp && decode(encode(*echo))));
                const ConnectionQuality q = meter.quality();
                require(q.loss >= 0 && q.loss <= 1 && q.roundTrip.count() >= 0 &&
                        q.jitter.count() >= 0 && q.samples <= meter.pingsSent());
            }
        } else {
            Inputs m;
            m.firstFrame = near(session.confirmedFrame(), length);
            m.count = static_cast<std::uint8_t>(in.byte() % (maxInputsPerPacket + 1));
            for (int i = 0; i < m.count; ++i)
                m.inputs[static_cast<std::size_t>(i)] =
                    static_cast<InputBits>(in.byte() | (in.byte() & 1) << 8);
            m.received = near(session.frame(), in.byte());
            m.frame = near(session.frame(), in.byte());
            m.lead = static_cast<std::int16_t>(static_cast<std::int8_t>(in.byte()) * 16);
            m.checkFrame = static_cast<std::uint32_t>(in.byte() % 4) * checkInterval;
            m.checkHash = in.byte();
            if (m.firstFrame + m.count > maxFrameNumber)
                continue;
            const std::vector<std::uint8_t> bytes = encode(m);
            checkDecoder(bytes);
            session.receive(bytes, now);
        }
        session.update(now, 0);
        require(session.frame() - session.confirmedFrame() <= maxPrediction);
    }
    return 0;
}
