// Online play for the window: one match between two machines over one ENet connection (UDP),
// the rollback session on top. Everything runs on the window's thread and nothing here blocks:
// the look-up of a host name in join() runs on a thread of its own.
//
// How the window uses it
//
//   Start   host(listenOn, options, outputs, now): waits for one player; this machine is
//           player 1. join(hostAddress, options, outputs, now): connects; this machine is
//           player 2. parseEndpoint reads the command line's texts: `--host` takes
//           [ADDRESS][:PORT] (every interface and port 41414 by default; "127.0.0.1:PORT"
//           listens on this machine only), `--join` takes HOST[:PORT]. options.inputDelay is
//           the settings' online.input_delay: 0 to 8 frames, or autoInputDelay (see below).
//   Each pass of the loop
//           call update(now, held) once nextDeadline() has come (while playing that is every
//           frame, 35 ms give or take 3), and after key events. `held` is the local player's
//           record at that moment, built from its keys as the Keyboard builds one (a key
//           pressed and let go between two frames is not in it). Esc, Enter and F10 presses go
//           to pressScreenKey(): they act on the screens of both machines, a frame's input
//           delay later. The window's own timers stay off meanwhile: the frames are the
//           session's.
//   Output  sounds go to outputs.sound and drawing requests to outputs.drawing, at most once per
//           frame; every request draws shownState(), the match's own state at one address for
//           the object's whole life (build a Painter over it). The drawing requests are the
//           battle's and the screens' own: drawHeader when a round is dealt, composeFrame every
//           frame, drawPauseBand and drawRoundBanner over the frame. The frames both machines
//           agree on go to outputs.confirmed (a replay) as they are confirmed.
//   What comes back (look after each update)
//           status(): waitingForPeer (host, nobody yet), connecting (join: reaching the host
//           and the handshake), playing (connected: the match runs; localPlayer() says which
//           player this machine is), betweenMatches (a match was won: the players choose a
//           rematch or the menu, see below), ended. statusText() is a line for the waiting screen.
//           Once ended, end() says why: versionMismatch (endMessage() names both games'
//           versions and protocol versions), peerSilent (no progress for 5 seconds), peerLeft
//           (the other player left), connectionLost (the connection ended without a word),
//           desync, badPeer, hostBusy, noAnswer, badAddress (IPv6 among them),
//           cannotListen, quitToMenu, rematchRefused, peerToMenu, toMenu, or left (this
//           side). endMessage() says in
//           words what went wrong with the connection, the handshake or the other machine
//           (empty for an end the session or the match decided: the window words those, see
//           app/online_window.h).
//           stalled(now): the match has stood still for a second waiting for the other side.
//   After a won match
//           status() is betweenMatches: chooseAfterMatch() passes this machine's player's
//           choice on (a rematch with the sides kept or swapped, or the menu; the first counts),
//           rematch() says what each side chose. Both asked for a rematch: the next match
//           starts on the same connection (status() playing again, matchNumber() one up, a new
//           seed from the host; with the sides swapped the host is player 2: localPlayer()
//           follows), the match given in the outputs begun anew and its confirmed frames going
//           to the same listener, which hears matchBegins again. The menu chosen: the end is
//           toMenu on this side, rematchRefused or peerToMenu on the other (net/rematch.h).
//           series() counts the matches each machine's player has won on this connection.
//           quality(): the round trip and loss measured so far; inputDelay(): the delay both
//           machines play with, once the match runs.
//   Leaving leave(now) when the local player closes the window, gives up waiting (Esc on the
//           waiting screen) or leaves a match that stands still; destroying the object says
//           goodbye too. After the end, calling update() for up to a second more lets the
//           farewell reach the other side; it is not required.
//
// The handshake: the joiner sends `hello` with its game version (quorvane::version) and
// protocol version; the host answers `welcome` with the match's seed, or `refuse` with its own
// versions: the joiner ends with a message naming both, the host waits on for another player.
// Inputs the host sends as soon as it has welcomed may reach the joiner before the welcome
// (another channel): the joiner waits on for it. Up to 7 peers may be connected and not have
// said who they are yet, each dropped after 5 seconds; the first valid hello wins and the rest
// connected then are refused as busy, as is any later hello. Packets from anyone but the one
// peer never reach the match.
//
// Spectators (watch_hub.h, online_watch.h): while hosting, at any time, a peer that says
// `watch` with this game's versions takes a seat (options.maxSpectators; none free: refused as
// busy; other versions: refused naming ours). The hub decides what each is sent, from the
// session's confirmed inputs; a spectator that fails its checks or stays silent is let go; when
// hosting ends, each is let go once it has every frame, or after the linger second.
// spectators() counts those seated.
//
// The connection's quality (connection_quality.h). Once the host has its player's hello it
// pings it every 30 ms, before the welcome, until 5 echoes have come back (or a second has
// passed with at least one, or 3 seconds with none); the joiner echoes them, and pings back
// from the first ping it hears (a host of this protocol version). During the match both sides
// ping every half second. Probes travel unreliable on the inputs' channel.
// The input delay is the host's to choose: its own fixed setting, or with autoInputDelay the
// one chooseInputDelay gives for what it measured; the welcome carries it, and the joiner
// plays with it whatever its own setting says (the window tells when a fixed one differs).
//
// ENet's own timeout is set well above the silence limit, and its throttle, which drops
// unreliable packets when the round trip varies, is off: the session's progress limit is what
// ends a match whose link still carries packets now and then.
//
// ENet 1.3.17, as Debian ships it, speaks IPv4 only: an IPv6 address is refused with a message
// saying so.
#pragma once

#include "net/connection_quality.h"
#include "net/endpoint.h"
#include "net/frame_input.h"
#include "net/online_match.h"
#include "net/rematch.h"
#include "net/rollback_session.h"
#include "net/watch_hub.h"
#include "text/words.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::net {

namespace enet_link {
class NameLookup;
}

// Looks a host name up: its IPv4 address (network byte order), or nothing with the reason in
// `error` (left empty: no address is known, in the game's own words). It may block: join()
// runs it on a thread of its own.
using Resolver =
    std::function<std::optional<std::uint32_t>(const std::string& name, std::string& error)>;

// online.input_delay = "auto": the host chooses it from the round trip it measures.
constexpr int autoInputDelay = -1;

struct OnlineOptions {
    int inputDelay = defaultInputDelay; // 0 to 8 frames, or autoInputDelay
    std::chrono::milliseconds silenceLimit{5000};
    std::chrono::milliseconds connectLimit{10000}; // join: how long to try to reach the host
    std::chrono::milliseconds helloLimit{5000};    // host: how long a new peer may stay silent
    std::optional<std::uint64_t> seed;             // host: the match's seed; random when empty
    std::string gameVersion;                       // empty: quorvane::version
    std::uint8_t protocol = protocolVersion;
    Resolver resolver;     // empty: the system's (getaddrinfo)
    int lastFrame = -1;    // for measurements: SessionConfig::lastFrame
    int maxSpectators = 8; // host: spectators at once (0: nobody may watch)
};

enum class OnlineStatus { waitingForPeer, connecting, playing, betweenMatches, ended };

enum class OnlineEnd {
    none,
    // Before the match.
    cannotListen,    // host: the address or the port cannot be taken
    badAddress,      // join: not an address or a name known here (or IPv6)
    noAnswer,        // join: the host did not answer in time, or the connection failed
    hostBusy,        // join: the host has its player already
    versionMismatch, // the two games' versions or protocol versions differ
    badHandshake,    // join: the host's first message was not a valid one
    // During the match, as RollbackSession ends it.
    matchOver,
    quitToMenu,
    peerLeft,
    peerSilent,
    connectionLost,
    desync,
    badPeer,
    // After a won match (the match over, the rematch not agreed).
    rematchRefused, // this side asked for a rematch, the other chose the menu
    peerToMenu,     // the other side chose the menu before this one chose
    toMenu,         // this side chose the menu
    // By this side.
    left,
};

// The matches each machine's player has won on one connection.
struct SeriesScore {
    int thisMachine = 0;
    int other = 0;
};

// Where the online match's sounds and drawing requests go, and its confirmed frames.
struct OnlinePlayOutputs {
    SoundCues& sound;
    ScreenDrawing& drawing;
    ConfirmedFrames* confirmed = nullptr;
    // The match to play, built over the same sound and drawing (the window's, so that its
    // painter draws one state from before the connection on); none: one of its own.
    OnlineMatch* match = nullptr;
};

class OnlinePlay {
  public:
    static std::unique_ptr<OnlinePlay> host(const Endpoint& listenOn, const OnlineOptions& options,
                                            const OnlinePlayOutputs& outputs, Time now);
    static std::unique_ptr<OnlinePlay> join(const Endpoint& hostAddress,
                                            const OnlineOptions& options,
                                            const OnlinePlayOutputs& outputs, Time now);
    ~OnlinePlay();
    OnlinePlay(const OnlinePlay&) = delete;
    OnlinePlay& operator=(const OnlinePlay&) = delete;

    void update(Time now, const PlayerCommand& held);
    void pressScreenKey(std::uint16_t virtualKey);
    Time nextDeadline() const;
    void leave(Time now);
    bool stalled(Time now) const {
        return status_ == OnlineStatus::playing && session_ && session_->stalled(now);
    }

    OnlineStatus status() const { return status_; }
    OnlineEnd end() const { return end_; }
    // In the language of `words`; English by default (standard error's).
    std::string endMessage(const Words& words = wordsFor(Language::english)) const {
        return endMessage_ ? endMessage_(words) : std::string();
    }
    std::string statusText(const Words& words = wordsFor(Language::english)) const;
    // 1 on the host, 2 on the joiner; the other way round in a match with the sides swapped.
    int localPlayer() const { return role_ == Role::host ? hostPlays_ : 3 - hostPlays_; }
    // The player the host is in the present match.
    int hostPlays() const { return hostPlays_; }
    bool hosting() const { return role_ == Role::host; }

    // After a won match: this machine's player's choice (the first counts).
    void chooseAfterMatch(AfterMatchChoice choice, Time now);
    // What the two sides have chosen after the present match (none before the first match).
    const RematchTalk* rematch() const { return talk_.get(); }
    // The present match's number on this connection, from 1.
    int matchNumber() const { return matchNumber_; }
    SeriesScore series() const { return series_; }
    // The connection ended while the players chose after a won match.
    bool endedBetweenMatches() const { return endedBetweenMatches_; }
    // The port listened on (host) or connected to (join).
    std::uint16_t port() const { return port_; }
    const MatchState& shownState() const;
    // What ENet has sent and received so far: UDP payload bytes (ENet's headers included, the
    // IP and UDP headers not) and datagrams.
    struct WireCount {
        std::int64_t bytesSent = 0, packetsSent = 0, bytesReceived = 0, packetsReceived = 0;
    };
    WireCount wireCount() const;
    // The session, once the match has started (for its figures and the confirmed inputs).
    const RollbackSession* session() const { return session_.get(); }
    // The match the session runs: help before it starts.
    const OnlineMatch& match() const { return *match_; }
    // The link to the other machine as measured so far (nothing before the first echo).
    ConnectionQuality quality() const { return meter_.quality(); }
    const QualityMeter& meter() const { return meter_; }
    // The input delay both machines play with, once the match has started; -1 before.
    int inputDelay() const { return delayInUse_; }
    // Host: the one player's hello has come and the link is being measured.
    bool measuring() const { return measuringSince_.has_value(); }
    // Host: the spectators connected and taken now.
    int spectators() const;

  private:
    enum class Role { host, join };
    struct Impl;
    OnlinePlay(Role role, const OnlineOptions& options, const OnlinePlayOutputs& outputs);
    void service(Time now);
    void received(void* peer, std::span<const std::uint8_t> bytes, Time now);
    void disconnected(void* peer, std::uint32_t farewell, Time now);
    void connected(void* peer, Time now);
    void startMatch(std::uint64_t seed, int inputDelay, Time now);
    // A match won: the players choose what comes next.
    void matchWon(Time now);
    // A rematch message from the peer.
    void rematchHeard(std::span<const std::uint8_t> bytes, Time now);
    // Carries out what the two choices after a match come to, once they come to something.
    void afterMatch(Time now);
    std::uint64_t seedFor(int match) const;
    // Probes: true when the bytes were one (handled, or ignored when not from the one peer).
    bool probeReceived(void* peer, std::span<const std::uint8_t> bytes, Time now);
    void sendPingIfDue(Time now);
    // Host: the link measured enough: the welcome goes out and the match starts.
    void measure(Time now);
    // A message worded in whichever language is asked for later.
    using Wording = std::function<std::string(const Words&)>;
    void finish(OnlineEnd end, Wording message, std::uint32_t farewell);
    void dropCandidate(void* peer, std::uint32_t farewell);
    // Host: a peer connected that has not said who it is yet, and its first words.
    bool isCandidate(void* peer) const;
    void candidateHeard(void* peer, std::span<const std::uint8_t> bytes, Time now);
    // Host: spectators (watch_hub.h): one arriving, what they are sent, one leaving.
    static SpectatorId spectatorId(void* peer) { return reinterpret_cast<SpectatorId>(peer); }
    void spectatorArrives(void* peer, const Watch& watch, Time now);
    void serveSpectators(Time now);
    void spectatorGone(void* peer, std::uint32_t farewell);
    // What the spectators are told when hosting ends.
    std::uint32_t spectatorFarewell() const;
    void connectTo(std::uint32_t address);
    void lookedUp(Time now);
    // The session's update, then the match's picture when a new frame was played.
    void updateSession(Time now, const PlayerCommand& held);
    Wording versionsText(const std::string& theirVersion, unsigned theirProtocol) const;
    // A word whose one parameter is where_.
    Wording sayWhere(Word word) const;

    Role role_;
    OnlineOptions options_;
    OnlinePlayOutputs outputs_;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<OnlineMatch> ownMatch_;
    OnlineMatch* match_;
    std::unique_ptr<RollbackSession> session_;
    OnlineStatus status_ = OnlineStatus::connecting;
    OnlineEnd end_ = OnlineEnd::none;
    Wording endMessage_;
    Wording where_; // the address as the user gave it, for messages
    std::uint16_t port_ = 0;
    std::unique_ptr<enet_link::NameLookup> lookup_; // join: the host's name being looked up
    bool turnedAway_ = false; // host: a game of another version came, for the status
    Time deadline_{};         // join: the connection's
    Time lingerUntil_{};      // after the end: service the connection until then
    bool farewellSent_ = false;
    // The series on this connection.
    std::unique_ptr<RematchTalk> talk_; // the present match's, from its start
    int matchNumber_ = 1;
    int hostPlays_ = 1;
    SeriesScore series_;
    bool endedBetweenMatches_ = false;
    QualityMeter meter_{Time{}};
    std::optional<Time> measuringSince_; // host: from the player's hello to its welcome
    bool peerProbes_ = false;            // the other side's pings have been heard
    Time nextPing_{};
    int delayInUse_ = -1;
    std::unique_ptr<WatchHub> hub_; // host
};

} // namespace quorvane::net
