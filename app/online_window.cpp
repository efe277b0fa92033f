/*
 * Plays one online match in the window and turns its outcome into text. OnlineWindow builds a
 * net::OnlinePlay as host or joiner on start(). screenKey, update and choose each feed it input or
 * time, and each ends in afterUpdate. afterUpdate reports the first playing state and the end once
 * each (startTold_, endTold_) and tells the owner when the caption text changes. Replays starts a
 * new recording at each match's entry and finishes it on the end. On the end, ended() either
 * closes at once or sends the end text to standard error and, when a box program is set, waits for
 * that box before closing. close() stops the box, leaves the session, keeps serving it for at most
 * farewellTime and finishes the replay.
 */
#include "app/online_window.h"

#include "game/keyboard.h"
#include "generated/version.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <thread>

namespace quorvane::app {

namespace {

constexpr auto farewellTime = std::chrono::seconds(1);
// The panel's keys after a won match, by virtual-key code.
constexpr std::uint16_t keyR = 0x52;
constexpr std::uint16_t keyS = 0x53;

// Before this side has chosen, the caption shows the rematch keys; after, it shows what this side
// asked.
std::string betweenMatchesCaption(const Words& words, const net::RematchTalk* talk) {
    const std::optional<net::AfterMatchChoice> own = talk ? talk->ownChoice() : std::nullopt;
    if (!own)
        return std::string(words[Word::onlineRematchKeys]);
    return words(*own == net::AfterMatchChoice::swapSides ? Word::onlineYouAskSwap
                                                          : Word::onlineYouAskKeep);
}

} // namespace

std::string onlineEndText(const Words& words, net::OnlineEnd end, const std::string& playMessage,
                          const MatchState& match, int menuBy,
                          std::chrono::milliseconds silenceLimit, int desyncFrame) {
    // A message from the play itself wins over every standard text.
    if (!playMessage.empty())
        return playMessage;
    using net::OnlineEnd;
    switch (end) {
    case OnlineEnd::matchOver: {
        // The first player to reach 5 wins is the winner, and the winner's score comes first. With
        // wins1 3 and wins2 5 the arguments are "2", "5", "3".
        const bool first1 = match.wins1 >= 5;
        return words(Word::onlineWon,
                     {first1 ? "1" : "2", std::to_string(first1 ? match.wins1 : match.wins2),
                      std::to_string(first1 ? match.wins2 : match.wins1)});
    }
    case OnlineEnd::quitToMenu:
        return words(Word::onlineGivenUp, {std::to_string(menuBy)});
    case OnlineEnd::peerLeft:
        return words(Word::onlinePeerLeft);
    case OnlineEnd::peerSilent:
        // The silence limit is shown in whole seconds, rounded down: 10000 ms gives "10".
        return words(Word::onlinePeerSilent, {std::to_string(silenceLimit.count() / 1000)});
    case OnlineEnd::connectionLost:
        return words(Word::onlineConnectionLost);
    case OnlineEnd::desync:
        return words(Word::onlineDesync, {std::to_string(desyncFrame)});
    case OnlineEnd::badPeer:
        return words(Word::onlineBadPeer);
    case OnlineEnd::rematchRefused:
        return words(Word::onlineRematchRefused);
    case OnlineEnd::peerToMenu:
        return words(Word::onlinePeerToMenu);
    case OnlineEnd::toMenu:
        return words(Word::onlineYouLeft);
    default:
        // Any other end, such as none or left, gives the empty play message, since a non-empty one
        // was returned above.
        return playMessage;
    }
}

std::vector<std::string> onlinePanelLines(const Words& words, const MatchState& final, int frames,
                                          net::SeriesScore series, const net::RematchTalk* talk,
                                          bool hosting, const std::string& endText) {
    // The local result panel's first lines: the winner, the score, the time.
    const int winner = final.wins1 >= 5 ? 1 : 2;
    const int winnerWins = winner == 1 ? final.wins1 : final.wins2;
    const int loserWins = winner == 1 ? final.wins2 : final.wins1;
    // Negative frame counts count as zero. The product is taken in long long before it is divided
    // by 1000.
    const long long seconds =
        static_cast<long long>(std::max(frames, 0)) * net::frameMilliseconds / 1000;
    // Minutes and seconds with two-digit seconds: 125 seconds gives "2:05".
    const std::string took = std::to_string(seconds / 60) + (seconds % 60 < 10 ? ":0" : ":") +
                             std::to_string(seconds % 60);
    std::vector<std::string> lines{
        words(Word::resultPlayerWins, {std::to_string(winner)}),
        words(Word::resultScore, {std::to_string(winnerWins) + ":" + std::to_string(loserWins)}),
        words(Word::resultTime, {took})};
    lines.push_back(words(Word::onlineSeries,
                          {std::to_string(series.thisMachine), std::to_string(series.other)}));
    using Choice = net::AfterMatchChoice;
    const std::optional<Choice> own = talk ? talk->ownChoice() : std::nullopt;
    const std::optional<Choice> peer = talk ? talk->peerChoice() : std::nullopt;
    // Once the session has ended, its end text replaces the choice lines and the keys.
    if (!endText.empty()) {
        lines.push_back(endText);
        return lines;
    }
    // A choice of the menu is not listed as a request.
    if (own && *own != Choice::menu)
        lines.push_back(
            words(*own == Choice::swapSides ? Word::onlineYouAskSwap : Word::onlineYouAskKeep));
    if (peer && *peer != Choice::menu)
        lines.push_back(words(*peer == Choice::swapSides ? Word::onlinePeerAsksSwap
                                                         : Word::onlinePeerAsksKeep));
    // The host-decides line appears only when both sides asked for a rematch with different sides.
    if (own && peer && *own != Choice::menu && *peer != Choice::menu && *own != *peer)
        lines.push_back(words(Word::onlineHostDecides));
    (void)hosting;
    if (!own)
        lines.push_back(words(Word::onlineRematchKeys));
    return lines;
}

void OnlineWindow::Replays::matchBegins(const net::FrameNotes& enter) {
    // The last match's replay ended with it: a rematch begins only after a match won.
    const int local = window_.play_ ? window_.play_->localPlayer() : (window_.host_ ? 1 : 2);
    const int hostPlays = window_.play_ ? window_.play_->hostPlays() : 1;
    // Each call replaces the recording before it, so every match gets its own replay.
    replay_ = std::make_unique<net::OnlineReplay>(local, window_.outputs_.replays,
                                                  ReplayRecorder::wallClock, hostPlays);
    replay_->matchBegins(enter);
}

void OnlineWindow::Replays::frameConfirmed(const net::FrameNotes& notes, const MatchState& after) {
    // Frames confirmed before any match has begun are not recorded.
    if (replay_)
        replay_->frameConfirmed(notes, after);
}

void OnlineWindow::Replays::finish(const MatchState& confirmed) {
    if (replay_)
        replay_->finish(confirmed);
}

OnlineWindow::OnlineWindow(bool host, const net::Endpoint& endpoint, int inputDelay,
                           const Outputs& outputs)
    : host_(host), endpoint_(endpoint), outputs_(outputs), match_(outputs.sound, outputs.drawing) {
    options_.inputDelay = inputDelay;
}

std::vector<std::string> OnlineWindow::panelLines(const Words& words) const {
    if (!play_)
        return {};
    const bool choosing = play_->status() == net::OnlineStatus::betweenMatches;
    if (!choosing && !(play_->status() == net::OnlineStatus::ended && play_->endedBetweenMatches()))
        return {};
    // The panel is built from the confirmed match and frame count, not from a predicted picture.
    return onlinePanelLines(words, match_.confirmedMatch(), match_.confirmedFrame(),
                            play_->series(), play_->rematch(), play_->hosting(),
                            choosing ? std::string() : endText(words));
}

void OnlineWindow::choose(net::AfterMatchChoice choice, net::Time now) {
    // lastUpdate_ is refreshed so that caption()'s stall test measures from this moment.
    lastUpdate_ = now;
    play_->chooseAfterMatch(choice, now);
    afterUpdate();
}

void OnlineWindow::padBomb(net::Time now) {
    // Outside the time between matches the pad's bomb does nothing here.
    if (play_ && play_->status() == net::OnlineStatus::betweenMatches)
        choose(net::AfterMatchChoice::keepSides, now);
}

std::string OnlineWindow::endText(const Words& words) const {
    if (!play_)
        return {};
    const net::RollbackSession* session = play_->session();
    const net::OnlineState confirmed = match_.confirmedState();
    return onlineEndText(words, play_->end(), play_->endMessage(words), confirmed.match,
                         confirmed.menuBy, options_.silenceLimit,
                         session ? session->desyncFrame() : 0);
}

OnlineWindow::~OnlineWindow() {
    if (box_)
        box_->stop();
}

void OnlineWindow::start(net::Time now) {
    // Calling start a second time does nothing, so one window never opens two sessions.
    if (play_)
        return;
    const net::OnlinePlayOutputs playOutputs{outputs_.sound, outputs_.drawing, &replay_, &match_};
    play_ = host_ ? net::OnlinePlay::host(endpoint_, options_, playOutputs, now)
                  : net::OnlinePlay::join(endpoint_, options_, playOutputs, now);
    afterUpdate();
}

void OnlineWindow::screenKey(std::uint16_t key, net::Time now) {
    if (!play_)
        return;
    switch (play_->status()) {
    // While waiting or connecting, only Esc counts; other keys are dropped.
    case net::OnlineStatus::waitingForPeer:
    case net::OnlineStatus::connecting:
        // Giving up the wait.
        if (key == vk::escape) {
            play_->leave(now);
            afterUpdate();
        }
        break;
    case net::OnlineStatus::playing:
        // A match that stands still waiting for the other side cannot pause or end on the
        // frames: Esc or F10 leaves it here and now.
        if ((key == vk::escape || key == vk::f10) && play_->stalled(now)) {
            play_->leave(now);
            afterUpdate();
            break;
        }
        play_->pressScreenKey(key);
        break;
    case net::OnlineStatus::betweenMatches:
        // R keeps sides, S swaps them, and Enter or Esc chooses the menu. Other keys do nothing.
        if (key == keyR)
            choose(net::AfterMatchChoice::keepSides, now);
        else if (key == keyS)
            choose(net::AfterMatchChoice::swapSides, now);
        else if (key == vk::enter || key == vk::escape)
            choose(net::AfterMatchChoice::menu, now);
        break;
    case net::OnlineStatus::ended:
        break;
    }
}

void OnlineWindow::update(net::Time now) {
    if (!play_)
        return;
    lastUpdate_ = now;
    // The controls held at this moment go with the update.
    play_->update(now, controls_.held());
    afterUpdate();
}

std::optional<net::Time> OnlineWindow::nextDeadline() const {
    if (!play_)
        return std::nullopt;
    const net::Time next = play_->nextDeadline();
    // Time::max from the play means nothing is due, which the caller receives as nothing.
    if (next == net::Time::max())
        return std::nullopt;
    return next;
}

void OnlineWindow::afterUpdate() {
    // startTold_ makes this block run once, on the first update that finds the match playing.
    if (play_->status() == net::OnlineStatus::playing && !startTold_) {
        startTold_ = true;
        if (!host_ && outputs_.joined)
            outputs_.joined();
        // The host's delay is both machines'; a joiner's own fixed one that differs goes.
        const int ours = options_.inputDelay;
        // Automatic delay is never reported. A fixed delay on the joiner that differs from the
        // session's is written to standard error, in English, with both values multiplied by 35.
        if (!host_ && ours != net::autoInputDelay && ours != play_->inputDelay())
            outputs_.err << "quorvane: "
                         << wordsFor(Language::english)(Word::onlineDelayOverruled,
                                                        {std::to_string(play_->inputDelay() * 35),
                                                         std::to_string(ours * 35)})
                         << std::endl;
    }
    // endTold_ keeps ended() to a single call.
    if (play_->status() == net::OnlineStatus::ended && !endTold_)
        ended();
    // The caption is rebuilt after every step, but the owner hears only of a change in its text.
    if (std::string now = caption(); now != caption_) {
        caption_ = std::move(now);
        if (outputs_.captionChanged)
            outputs_.captionChanged();
    }
}

void OnlineWindow::ended() {
    endTold_ = true;
    replay_.finish(match_.confirmedMatch());
    if (play_->end() == net::OnlineEnd::left || play_->end() == net::OnlineEnd::toMenu) {
        // The player gave up the wait, or chose the menu after a match: nothing to tell.
        outputs_.close();
        return;
    }
    // An end with no session means the wait ended before a match began, and the owner is told so
    // before the end is shown.
    if (!play_->session() && outputs_.waitOver)
        outputs_.waitOver();
    box_ = tellTheEnd([this](const Words& words) { return endText(words); }, outputs_.err,
                      outputs_.boxProgram, outputs_.language, outputs_.post, outputs_.close);
}

std::unique_ptr<QuestionProcess> tellTheEnd(const std::function<std::string(const Words&)>& endText,
                                            std::ostream& err, const std::string& boxProgram,
                                            Language language,
                                            const std::function<void(std::function<void()>)>& post,
                                            const std::function<void()>& close) {
    // The English end text always goes to standard error, whatever the display language.
    err << "quorvane: " << endText(wordsFor(Language::english)) << std::endl;
    if (boxProgram.empty()) {
        // Without a box program the window closes at once and no process is kept.
        close();
        return nullptr;
    }
    // The box is news: when it is closed, or cannot be shown, the program ends.
    auto box = std::make_unique<QuestionProcess>(
        boxProgram, std::vector<std::string>{"quorvane", std::string(tellArgument)});
    const Words& words = wordsFor(language);
    box->ask(words(Word::onlineBoxCaption, {windowCaption}), wrapForDisplay(endText(words)),
             [post, close](QuestionAnswer) { post(close); }, {std::string(words[Word::ok])});
    return box;
}

void serveTheFarewell(net::Time now, const std::function<std::optional<net::Time>()>& nextDeadline,
                      const std::function<void()>& update) {
    // Deadlines are served only within farewellTime of now. The loop stops at the first one due
    // later, or when none is due.
    const net::Time until = now + farewellTime;
    for (;;) {
        const std::optional<net::Time> next = nextDeadline();
        if (!next || *next >= until)
            break;
        std::this_thread::sleep_until(*next);
        update();
    }
}

void OnlineWindow::close(net::Time now) {
    // The box goes with the game; its answer is not wanted any more.
    if (box_)
        box_->stop();
    if (!play_)
        return;
    // An ended session is not left a second time.
    if (play_->status() != net::OnlineStatus::ended)
        play_->leave(now);
    serveTheFarewell(
        now, [this] { return nextDeadline(); },
        [this] { play_->update(net::Clock::now(), PlayerCommand{}); });
    replay_.finish(match_.confirmedMatch());
}

std::string OnlineWindow::caption() const {
    const Words& words = wordsFor(outputs_.language);
    std::string text =
        !play_ ? std::string(words[host_ ? Word::onlineWaiting : Word::onlineConnecting])
        : play_->status() == net::OnlineStatus::ended ? endText(words)
        : play_->status() == net::OnlineStatus::betweenMatches
            ? betweenMatchesCaption(words, play_->rematch())
            : play_->statusText(words);
    // Only a single trailing full stop is dropped, so later parts can be added with commas.
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    if (play_ && (play_->status() == net::OnlineStatus::waitingForPeer ||
                  play_->status() == net::OnlineStatus::connecting)) {
        // The handshake measures the link: what it has found so far.
        if (const net::ConnectionQuality q = play_->quality(); q.measured())
            text += ", " + words(Word::onlineJoiningLink,
                                 {std::to_string(q.roundTrip.count()),
                                  std::to_string(static_cast<int>(std::lround(q.loss * 100)))});
        text += words[Word::onlineGiveUp];
    } else if (play_ && play_->stalled(lastUpdate_))
        text = words[Word::onlineStalled];
    else if (play_ && play_->status() == net::OnlineStatus::playing) {
        const net::ConnectionQuality q = play_->quality();
        const int lossPercent = static_cast<int>(std::lround(q.loss * 100));
        if (q.measured())
            text += ", " + (lossPercent > 0
                                ? words(Word::onlinePingLoss, {std::to_string(q.roundTrip.count()),
                                                               std::to_string(lossPercent)})
                                : words(Word::onlinePing, {std::to_string(q.roundTrip.count())}));
    }
    if (spectators() > 0 && play_->status() != net::OnlineStatus::ended)
        text += ", " + words(Word::hostSpectators, {std::to_string(spectators())});
    return text;
}

std::optional<std::string> OnlineWindow::qualityDetails(const Words& words) const {
    // The details are given only while qualityShown_ is set and the match is playing.
    if (!qualityShown_ || !play_ || play_->status() != net::OnlineStatus::playing)
        return std::nullopt;
    const net::ConnectionQuality q = play_->quality();
    return words(Word::onlineQualityDetails,
                 {std::to_string(q.roundTrip.count()), std::to_string(q.jitter.count()),
                  std::to_string(static_cast<int>(std::lround(q.loss * 100))),
                  std::to_string(play_->inputDelay() * 35)});
}

int OnlineWindow::exitStatus() const {
    if (!play_)
        return 0;
    // Status 0 for ends the players chose or that finish normally. Connection failures, desyncs
    // and similar ends give 1.
    switch (play_->end()) {
    case net::OnlineEnd::none:
    case net::OnlineEnd::matchOver:
    case net::OnlineEnd::quitToMenu:
    case net::OnlineEnd::left:
    case net::OnlineEnd::rematchRefused:
    case net::OnlineEnd::peerToMenu:
    case net::OnlineEnd::toMenu:
        return 0;
    case net::OnlineEnd::peerLeft:
        // Closing the game after a won match is as good as choosing the menu.
        return play_->endedBetweenMatches() ? 0 : 1;
    default:
        return 1;
    }
}

} // namespace quorvane::app
