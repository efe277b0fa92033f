// Online play in the game's window (`quorvane --host` / `--join`): the connection and the
// match (OnlinePlay), the local player's controls, the replay of the confirmed frames, what
// the window shows, and how the program ends. Free of SDL: the window hands it the players'
// controls and the screens' keys, calls update() at nextDeadline() and after key events, and
// draws with a Painter over picture().
//
// What the player sees and does
//   Waiting  (the host for its player, the joiner for the host's answer): the help picture,
//            which shows the keys, says at its foot that the game waits for the other player
//            (the window has its Painter show the waiting band), and the caption says where
//            it waits or whom it calls, and, once the handshake's probes have measured the
//            link, its round trip and loss so far. Esc gives up: the program ends with status 0.
//            Nothing else is taken.
//   Playing  both key sets and any gamepad steer the local player; Esc, Enter and F10 act on
//            both machines (Esc pauses both, Enter resumes or starts the next round, F10 on
//            the pause ends the match for both). Losing the focus or a pad does not pause:
//            a pause would stop the other player too. A match that has stood still for a
//            second waiting for the other machine says so in the caption, and Esc or F10 then
//            leaves it at once (status 0); after 5 seconds without progress it ends anyway.
//   After a won match
//            the match stays on the picture under a panel (onlinePanelLines, drawn by the
//            mode like the local result panel): the winner, the score, the match's time, the
//            series on this connection, what each side asked for, and the keys: R a rematch,
//            S a rematch with the sides swapped, Enter or Esc the menu (a pad: the bomb button
//            a rematch, Start or Back the menu). Both asked for a rematch: the next match
//            starts on the same connection, with a replay of its own (net/rematch.h says which
//            choice wins when they differ). This side chose the menu: the mode ends at once,
//            status 0. The other side chose the menu, closed its game, or the connection was
//            lost: the panel and the box say which; status 0 but for a lost connection (1).
//   The end  the match left with F10, or broken off (the other side left or went
//            silent, a version mismatch, no answer, a desync...): the message goes to
//            standard error and into a box of the game's own; the window keeps the last
//            picture behind it, and closing the box (or the window) ends the program. Its
//            status is 0 for a match decided or left for the menu, 1 for the rest. Closing
//            the window during the match leaves it (status 0); the farewell is given a
//            second to reach the other machine.
//   Quality  while the match runs the caption ends with the round trip ("ping 48 ms", and the
//            loss when some was measured); while Tab is held (showQuality) the picture's foot
//            shows the round trip, its jitter, the loss and the input delay in use
//            (qualityDetails). A joiner whose fixed input delay differs from the host's, which
//            both machines use, is told so on standard error. A host watched by other games
//            says how many at the caption's end ("2 watching").
//   Replays  each machine writes the match to its replay folder from the confirmed frames
//            (net/online_replay.h): the two files hold the same lines but for the header.
//   Words    the messages for the ends the session and the match decide are this file's
//            (onlineEndText); the connection's and the handshake's are OnlinePlay's.
#pragma once

#include "game/controls.h"
#include "net/online_play.h"
#include "net/online_replay.h"
#include "platform/question_process.h"
#include "text/words.h"

#include <array>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::app {

// What the end of an online match says, in the window's caption, on standard error and in the
// box: OnlinePlay's own message when it has one (the connection, the handshake, the other
// machine's word; in the same words), else `words` for the end the session or the match came
// to. `match`: the match as confirmed; `silenceLimit`: the session's; `desyncFrame`: the check
// that differed.
std::string onlineEndText(const Words& words, net::OnlineEnd end, const std::string& playMessage,
                          const MatchState& match, int menuBy,
                          std::chrono::milliseconds silenceLimit, int desyncFrame);

// What the panel after a won match says, in `words`: `final` the match as it ended, `frames`
// its length in frames, `talk` what each side asked for (none: nothing yet), `endText` how
// the series ended (empty while the players choose).
std::vector<std::string> onlinePanelLines(const Words& words, const MatchState& final, int frames,
                                          net::SeriesScore series, const net::RematchTalk* talk,
                                          bool hosting, const std::string& endText);

// The end of an online match, or of watching one, told: on standard error in English, then in
// a box of the game's own (`boxProgram` started again) in `language`. Closing the box, or no box
// to show, ends the program: `close`, posted to the window's thread with `post`.
std::unique_ptr<QuestionProcess> tellTheEnd(const std::function<std::string(const Words&)>& endText,
                                            std::ostream& err, const std::string& boxProgram,
                                            Language language,
                                            const std::function<void(std::function<void()>)>& post,
                                            const std::function<void()>& close);

// After leaving: the connection served at its deadlines until it has nothing more to do, a
// second at most, so that the farewell reaches the other machine.
void serveTheFarewell(net::Time now, const std::function<std::optional<net::Time>()>& nextDeadline,
                      const std::function<void()>& update);

class OnlineWindow final {
  public:
    // Where the online window's work goes out: sound, drawing, replays, messages, and the
    // program's hooks around it.
    struct Outputs {
        SoundCues& sound;
        ScreenDrawing& drawing; // the window's Painter, over picture()
        ReplaySink& replays;
        std::ostream& err;
        // Runs work on the window's thread (the end box answers on a thread of its own).
        std::function<void(std::function<void()>)> post;
        std::function<void()> captionChanged;
        std::function<void()> close; // the program ends
        // The wait ended without a match: the help picture no longer says it waits.
        std::function<void()> waitOver;
        // The game's executable, started again to show the end's box; empty: no box.
        std::string boxProgram;
        // The caption's and the box's (standard error keeps English).
        Language language = Language::english;
        // The joiner's first match has begun (the host's welcome came): the game it joined
        // may be remembered. Never called for the host.
        std::function<void()> joined;
    };

    // `host`: wait for a player on `endpoint`; else join the game there.
    OnlineWindow(bool host, const net::Endpoint& endpoint, int inputDelay, const Outputs& outputs);
    ~OnlineWindow();
    OnlineWindow(const OnlineWindow&) = delete;
    OnlineWindow& operator=(const OnlineWindow&) = delete;

    // Listens or connects: once the window shows its first picture. The options (the input
    // delay from the constructor, the limits, the name resolver) may be changed before.
    void start(net::Time now);
    net::OnlineOptions& options() { return options_; }

    // What the window's Painter draws: the help picture while waiting, then the match's own
    // state. One address for the object's whole life.
    const MatchState& picture() const { return match_.picture(); }

    // The local player's controls from every source at once: both key sets and both pads'
    // players steer the one local player (Controls' rule), and the screens' keys (Esc, Enter,
    // F10 by virtual-key code; any other is ignored).
    static constexpr int localSources = 4;
    static int keySet(int player) { return player == 1 ? 0 : 1; }
    static int pad(int player) { return player == 1 ? 2 : 3; }
    void controlDown(int source, Control control) { controls_.press(source, control); }
    void controlUp(int source, Control control) { controls_.release(source, control); }
    void screenKey(std::uint16_t key, net::Time now);
    // After a won match: a pad's bomb button asks for a rematch (its Start and Back come as
    // Enter and Esc through screenKey).
    void padBomb(net::Time now);
    // The players choose after a won match.
    bool betweenMatches() const {
        return play_ && play_->status() == net::OnlineStatus::betweenMatches;
    }

    // The panel over the picture after a won match, in `words`; empty when there is none.
    std::vector<std::string> panelLines(const Words& words) const;

    void update(net::Time now);
    // When update() is due next; nothing once nothing more is to be done.
    std::optional<net::Time> nextDeadline() const;

    // The program ends (the window closed, a signal, the end's box closed): a match still on
    // is left, the farewell gets up to a second, the replay gets its end.
    void close(net::Time now);

    // The caption's text after the game's name.
    std::string caption() const;
    // Where the connection stands: waiting for the other machine, shaking hands, playing, over.
    net::OnlineStatus status() const {
        return play_ ? play_->status() : net::OnlineStatus::waitingForPeer;
    }
    // The host's: how many games watch its matches now.
    int spectators() const { return play_ && host_ ? play_->spectators() : 0; }
    // Tab held or let go: the connection's numbers on the picture.
    void showQuality(bool shown) { qualityShown_ = shown; }
    // What the picture's foot shows while the numbers are asked for and the match runs.
    std::optional<std::string> qualityDetails(const Words& words) const;
    // The program's exit status.
    int exitStatus() const;
    // Once the match has ended: what its end says, in those words.
    std::string endText(const Words& words) const;

  private:
    // The confirmed frames go to a replay of each match's own.
    class Replays final : public net::ConfirmedFrames {
      public:
        explicit Replays(OnlineWindow& window) : window_(window) {}
        void matchBegins(const net::FrameNotes& enter) override;
        void frameConfirmed(const net::FrameNotes& notes, const MatchState& after) override;
        void finish(const MatchState& confirmed);

      private:
        OnlineWindow& window_;
        std::unique_ptr<net::OnlineReplay> replay_;
    };

    void afterUpdate();
    void ended();
    void choose(net::AfterMatchChoice choice, net::Time now);

    bool host_;
    net::Endpoint endpoint_;
    net::OnlineOptions options_;
    Outputs outputs_;
    net::OnlineMatch match_;
    Replays replay_{*this};
    Controls controls_{localSources};
    std::unique_ptr<net::OnlinePlay> play_;
    std::unique_ptr<QuestionProcess> box_;
    std::string caption_;
    net::Time lastUpdate_{};
    bool endTold_ = false;
    bool startTold_ = false;
    bool qualityShown_ = false;
};

} // namespace quorvane::app
