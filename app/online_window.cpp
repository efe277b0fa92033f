#include "app/online_window.h"

#include "game/keyboard.h"
#include "generated/version.h"

#include <cmath>
#include <ostream>
#include <thread>

namespace quorvane::app {

namespace {

constexpr auto farewellTime = std::chrono::seconds(1);

} // namespace

std::string onlineEndText(const Words& words, net::OnlineEnd end, const std::string& playMessage,
                          const MatchState& match, int menuBy,
                          std::chrono::milliseconds silenceLimit, int desyncFrame) {
    if (!playMessage.empty())
        return playMessage;
    using net::OnlineEnd;
    switch (end) {
    case OnlineEnd::matchOver: {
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
        return words(Word::onlinePeerSilent, {std::to_string(silenceLimit.count() / 1000)});
    case OnlineEnd::connectionLost:
        return words(Word::onlineConnectionLost);
    case OnlineEnd::desync:
        return words(Word::onlineDesync, {std::to_string(desyncFrame)});
    case OnlineEnd::badPeer:
        return words(Word::onlineBadPeer);
    default:
        return playMessage;
    }
}

OnlineWindow::OnlineWindow(bool host, const net::Endpoint& endpoint, int inputDelay,
                           const Outputs& outputs)
    : host_(host), endpoint_(endpoint), outputs_(outputs), match_(outputs.sound, outputs.drawing),
      replay_(host ? 1 : 2, outputs.replays) {
    options_.inputDelay = inputDelay;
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
    case net::OnlineStatus::ended:
        break;
    }
}

void OnlineWindow::update(net::Time now) {
    if (!play_)
        return;
    lastUpdate_ = now;
    play_->update(now, controls_.held());
    afterUpdate();
}

std::optional<net::Time> OnlineWindow::nextDeadline() const {
    if (!play_)
        return std::nullopt;
    const net::Time next = play_->nextDeadline();
    if (next == net::Time::max())
        return std::nullopt;
    return next;
}

void OnlineWindow::afterUpdate() {
    if (play_->status() == net::OnlineStatus::playing && !startTold_) {
        startTold_ = true;
        // The host's delay is both machines'; a joiner's own fixed one that differs goes.
        const int ours = options_.inputDelay;
        if (!host_ && ours != net::autoInputDelay && ours != play_->inputDelay())
            outputs_.err << "quorvane: "
                         << wordsFor(Language::english)(Word::onlineDelayOverruled,
                                                        {std::to_string(play_->inputDelay() * 35),
                                                         std::to_string(ours * 35)})
                         << std::endl;
    }
    if (play_->status() == net::OnlineStatus::ended && !endTold_)
        ended();
    if (std::string now = caption(); now != caption_) {
        caption_ = std::move(now);
        if (outputs_.captionChanged)
            outputs_.captionChanged();
    }
}

void OnlineWindow::ended() {
    endTold_ = true;
    replay_.finish(match_.confirmedMatch());
    if (play_->end() == net::OnlineEnd::left) {
        // The player gave up the wait: nothing to tell.
        outputs_.close();
        return;
    }
    if (!play_->session() && outputs_.waitOver)
        outputs_.waitOver();
    // Standard error in English, the box in the player's language.
    outputs_.err << "quorvane: " << endText(wordsFor(Language::english)) << std::endl;
    if (outputs_.boxProgram.empty()) {
        outputs_.close();
        return;
    }
    // The box is news: when it is closed, or cannot be shown, the program ends.
    box_ = std::make_unique<QuestionProcess>(
        outputs_.boxProgram, std::vector<std::string>{"quorvane", std::string(tellArgument)});
    const Words& words = wordsFor(outputs_.language);
    box_->ask(words(Word::onlineBoxCaption, {windowCaption}), wrapForDisplay(endText(words)),
              [this](QuestionAnswer) { outputs_.post([this] { outputs_.close(); }); },
              {std::string(words[Word::ok])});
}

void OnlineWindow::close(net::Time now) {
    // The box goes with the game; its answer is not wanted any more.
    if (box_)
        box_->stop();
    if (!play_)
        return;
    if (play_->status() != net::OnlineStatus::ended)
        play_->leave(now);
    // The farewell: the connection is served until it is through, a second at most.
    const net::Time until = now + farewellTime;
    for (;;) {
        const std::optional<net::Time> next = nextDeadline();
        if (!next || *next >= until)
            break;
        std::this_thread::sleep_until(*next);
        play_->update(net::Clock::now(), PlayerCommand{});
    }
    replay_.finish(match_.confirmedMatch());
}

std::string OnlineWindow::caption() const {
    const Words& words = wordsFor(outputs_.language);
    std::string text =
        !play_ ? std::string(words[host_ ? Word::onlineWaiting : Word::onlineConnecting])
        : play_->status() == net::OnlineStatus::ended ? endText(words)
                                                      : play_->statusText(words);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    if (play_ && (play_->status() == net::OnlineStatus::waitingForPeer ||
                  play_->status() == net::OnlineStatus::connecting))
        text += words[Word::onlineGiveUp];
    else if (play_ && play_->stalled(lastUpdate_))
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
    return text;
}

std::optional<std::string> OnlineWindow::qualityDetails(const Words& words) const {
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
    switch (play_->end()) {
    case net::OnlineEnd::none:
    case net::OnlineEnd::matchOver:
    case net::OnlineEnd::quitToMenu:
    case net::OnlineEnd::left:
        return 0;
    default:
        return 1;
    }
}

} // namespace quorvane::app
