// Watching a host's matches from a third machine, over one ENet connection (UDP): the
// spectator's side of watch_hub.h. Everything runs on the window's thread and nothing here
// blocks: the look-up of a host name runs on a thread of its own.
//
// The spectator connects and says `watch` with its versions; the host answers `refuse` (its
// seats taken, or other versions: the end says which) or, once a match exists, `watchMatch`,
// then both players' confirmed inputs (watch_feed.h checks them), which the spectator
// acknowledges. It plays each match as the players' machines do (OnlineMatch, both inputs
// confirmed), one frame per 35 ms, `behind` behind the host's confirmed frames, so that the
// picture runs smoothly however the packets come; arriving late, or fallen more than a second
// further behind, it plays at once and silently up to `behind` behind. A new match number is a
// rematch: once the last match is played out, the next begins on the same OnlineMatch with a
// new listener from `replayFor`. Whatever ends the connection (the host's farewell, a silent
// host, a lost connection), what was received is played out first; only a host whose
// messages fail the checks ends it at once. Nothing the spectator sends can change a match.
#pragma once

#include "net/online_match.h"
#include "net/online_play.h"
#include "net/watch_feed.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quorvane::net {

struct WatchOptions {
    std::chrono::milliseconds behind{3000};        // how far behind the host's confirmed frames
    std::chrono::milliseconds silenceLimit{10000}; // no packet from the host: ended, hostSilent
    std::chrono::milliseconds connectLimit{10000};
    std::string gameVersion; // empty: quorvane::version
    std::uint8_t protocol = protocolVersion;
    Resolver resolver; // empty: the system's
};

enum class WatchStatus { connecting, waitingForMatch, watching, ended };

enum class WatchEnd {
    none,
    badAddress,
    noAnswer,
    hostBusy,
    versionMismatch,
    badHandshake,
    seriesOver, // the host's games ended and every frame was shown
    hostLeft,
    hostSilent,
    connectionLost,
    badHost,
    left,
};

// Where the watched match's sounds and drawing go; `replayFor` is asked at each match's start
// for the listener of its confirmed frames (an OnlineReplay with the spectator's header), or
// nullptr.
struct WatchOutputs {
    SoundCues& sound;
    ScreenDrawing& drawing;
    std::function<ConfirmedFrames*(int matchNumber, int hostPlays)> replayFor;
    OnlineMatch* match = nullptr; // built over the same sound and drawing; none: one of its own
};

class OnlineWatch {
  public:
    static std::unique_ptr<OnlineWatch> watch(const Endpoint& host, const WatchOptions& options,
                                              const WatchOutputs& outputs, Time now);
    ~OnlineWatch();
    OnlineWatch(const OnlineWatch&) = delete;
    OnlineWatch& operator=(const OnlineWatch&) = delete;

    // At nextDeadline() and after events: takes what came, plays the frames due.
    void update(Time now);
    Time nextDeadline() const;
    void leave(Time now);

    WatchStatus status() const { return status_; }
    WatchEnd end() const { return end_; }
    // The connection's or the handshake's words; empty for seriesOver and left.
    std::string endMessage(const Words& words = wordsFor(Language::english)) const {
        return endMessage_ ? endMessage_(words) : std::string();
    }
    int matchNumber() const { return matchNumber_; } // 0 before the first match
    int hostPlays() const { return hostPlays_; }
    int shownFrame() const { return shown_; } // frames of the present match played
    int knownFrame() const { return known_; } // the host's confirmed frames received
    double secondsBehind() const { return (known_ - shown_) * 0.035; }
    const MatchState& shownState() const { return match_->picture(); }
    const OnlineMatch& match() const { return *match_; }
    std::uint16_t port() const { return port_; }

  private:
    struct Impl;
    using Wording = std::function<std::string(const Words&)>;
    OnlineWatch(const WatchOptions& options, const WatchOutputs& outputs);
    void connectTo(std::uint32_t address);
    void lookedUp(Time now);
    void service(Time now);
    void received(std::span<const std::uint8_t> bytes, Time now);
    void disconnected(std::uint32_t farewell);
    // Plays what is due; begins the next match when one is played out.
    void play(Time now);
    void playFrame();
    // The connection is over: the end comes once what was received is shown.
    void endAfterPlaying(WatchEnd end, Wording message);
    void finish(WatchEnd end, Wording message, std::uint32_t farewell);
    Wording sayWhere(Word word) const;

    WatchOptions options_;
    WatchOutputs outputs_;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<OnlineMatch> ownMatch_;
    OnlineMatch* match_;
    WatchFeed feed_;
    std::unique_ptr<enet_link::NameLookup> lookup_;
    WatchStatus status_ = WatchStatus::connecting;
    WatchEnd end_ = WatchEnd::none;
    Wording endMessage_;
    Wording where_;
    std::uint16_t port_ = 0;
    Time deadline_{};    // the connection's
    Time lastHeard_{};   // the host's last valid message
    Time lingerUntil_{}; // after the end: the farewell goes out until then
    bool connected_ = false;
    std::optional<std::pair<WatchEnd, Wording>> pendingEnd_;
    int invalid_ = 0;
    // The match shown: the feed's front one once begun.
    bool begun_ = false;
    bool gameEnded_ = false;
    int matchNumber_ = 0;
    int hostPlays_ = 1;
    int shown_ = 0;
    int known_ = 0;
    Time nextFrameAt_{};
};

} // namespace quorvane::net
