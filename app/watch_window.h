// Watching a friend's online match in the game's window (`quorvane --watch`, or the online
// screen's watch): the connection to the host (net::OnlineWatch), the watched match on the
// picture a few seconds behind the players, a replay of each match watched, and how the
// program ends. Free of SDL: the window calls update() at nextDeadline() and after key events,
// and draws with a Painter over picture().
//
// What the watcher sees and does
//   Waiting  (for the host's answer, then for its next match): the help picture with a band
//            at its foot that says the game waits for the host's match (waitingBand); the
//            caption says whom it calls or watches. Esc leaves.
//   Watching the match as the host confirmed it, with its sounds; the caption says whom it
//            watches, the match's number and how far behind the players it is. No player's
//            key does anything; Esc leaves; while Tab is held the picture's foot shows the
//            frames received and shown (numbers).
//   The end  the host's games over (every frame shown), or broken off (the host left or went
//            silent, a version mismatch, no answer...): said on standard error and in a box of
//            the game's own, as an online match's end is; closing the box (or the window)
//            ends the program or the visit. Esc says nothing. The status is 0 for the games
//            over and for Esc, 1 for the rest.
//   Replays  each match watched goes to the replay folder (net::OnlineReplay's watched form):
//            the same lines as the players' replays but for the header.
#pragma once

#include "net/online_replay.h"
#include "net/online_watch.h"
#include "platform/question_process.h"
#include "text/words.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace quorvane::app {

// "192.168.1.20", or with its port when that is not the game's own ("host:41415").
std::string endpointText(const net::Endpoint& at);

// The caption while watching: whom, the match's number, the seconds behind (whole).
std::string watchingCaption(const Words& words, const std::string& whom, int matchNumber,
                            double secondsBehind);

// What the end of a watch says: the connection's own message when it has one, else `words`
// for the end. Empty when the watcher left (Esc).
std::string watchEndText(const Words& words, net::WatchEnd end, const std::string& watchMessage,
                         std::chrono::milliseconds silenceLimit);

class WatchWindow final {
  public:
    struct Outputs {
        SoundCues& sound;
        ScreenDrawing& drawing; // the window's Painter, over picture()
        ReplaySink& replays;
        std::ostream& err;
        // Runs work on the window's thread (the end box answers on a thread of its own).
        std::function<void(std::function<void()>)> post;
        std::function<void()> captionChanged;
        std::function<void()> close; // the watch is over: the program or the visit ends
        // The game's executable, started again to show the end's box; empty: no box.
        std::string boxProgram;
        Language language = Language::english;
    };

    WatchWindow(const net::Endpoint& host, const Outputs& outputs);
    ~WatchWindow();
    WatchWindow(const WatchWindow&) = delete;
    WatchWindow& operator=(const WatchWindow&) = delete;

    // Calls the host: once the window shows its first picture. The options may be changed
    // before.
    void start(net::Time now);
    net::WatchOptions& options() { return options_; }

    // What the window's Painter draws: the help picture while waiting, then the watched
    // match. One address for the object's whole life.
    const MatchState& picture() const { return match_.picture(); }

    // A screen key by virtual-key code: Esc leaves; every other is ignored.
    void screenKey(std::uint16_t key, net::Time now);

    void update(net::Time now);
    std::optional<net::Time> nextDeadline() const;

    // The program ends (the window closed, the box closed): the host is told, the replay
    // gets its end.
    void close(net::Time now);

    std::string caption() const;
    // Calling the host or waiting for its match: the picture's band says so.
    bool waiting() const;
    std::string waitingBand(const Words& words) const;
    // Tab held or let go; the numbers shown at the picture's foot while a match is watched.
    void showNumbers(bool shown) { numbersShown_ = shown; }
    std::optional<std::string> numbers(const Words& words) const;
    int exitStatus() const;
    std::string endText(const Words& words) const;
    const net::OnlineWatch* watch() const { return watch_.get(); }

  private:
    // Each match watched gets a replay of its own.
    net::ConfirmedFrames* replayFor(int hostPlays);
    void finishReplay();
    void afterUpdate();
    void ended();

    net::Endpoint host_;
    net::WatchOptions options_;
    Outputs outputs_;
    net::OnlineMatch match_;
    std::unique_ptr<net::OnlineReplay> replay_;
    std::unique_ptr<net::OnlineWatch> watch_;
    std::unique_ptr<QuestionProcess> box_;
    std::string caption_;
    bool endTold_ = false;
    bool numbersShown_ = false;
};

} // namespace quorvane::app
