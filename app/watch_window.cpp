/*
 * Drives one watch of a host's online matches. start() opens a net::OnlineWatch with a replay
 * callback and the shared OnlineMatch. update(), screenKey() and start() each then pass through
 * afterUpdate(), which handles the end once and republishes the caption whenever its text changes.
 * Each match the watch announces gets a fresh OnlineReplay, and the previous replay is finished
 * first. At the end the window either closes at once (after Esc, or when there is nothing to say)
 * or opens a box through tellTheEnd whose answer closes it.
 */
#include "app/watch_window.h"

#include "app/online_window.h"
#include "game/keyboard.h"
#include "generated/version.h"

#include <cmath>
#include <ostream>

namespace quorvane::app {

namespace {

// Clamps negatives to zero and rounds halves away from zero: 2.5 gives "3", and -0.4 gives "0".
std::string wholeSeconds(double seconds) {
    return std::to_string(static_cast<long long>(std::lround(std::max(seconds, 0.0))));
}

} // namespace

// The port is written only when it differs from net::defaultPort, for example "host:41415".
std::string endpointText(const net::Endpoint& at) {
    return at.port == net::defaultPort ? at.host : at.host + ":" + std::to_string(at.port);
}

std::string watchingCaption(const Words& words, const std::string& whom, int matchNumber,
                            double secondsBehind) {
    return words(Word::watchWatching,
                 {whom, std::to_string(matchNumber), wholeSeconds(secondsBehind)});
}

std::string watchEndText(const Words& words, net::WatchEnd end, const std::string& watchMessage,
                         std::chrono::milliseconds silenceLimit) {
    // A message from the connection takes precedence over every WatchEnd text.
    if (!watchMessage.empty())
        return watchMessage;
    using net::WatchEnd;
    switch (end) {
    case WatchEnd::seriesOver:
        return words(Word::watchSeriesOver);
    case WatchEnd::hostLeft:
        return words(Word::spectatorHostLeft);
    case WatchEnd::hostSilent:
        // The limit is shown in whole seconds, truncated: 7500 ms says 7.
        return words(Word::spectatorHostSilent, {std::to_string(silenceLimit.count() / 1000)});
    case WatchEnd::connectionLost:
        return words(Word::spectatorConnectionLost);
    case WatchEnd::badHost:
        return words(Word::spectatorBadHost);
    // This covers WatchEnd::left as well, so leaving with Esc yields an empty text.
    default:
        // The connection's own words (no answer, a version mismatch...) came with the message;
        // Esc says nothing.
        return {};
    }
}

// match_ is built here, so picture() has its object before start() is called.
WatchWindow::WatchWindow(const net::Endpoint& host, const Outputs& outputs)
    : host_(host), outputs_(outputs), match_(outputs.sound, outputs.drawing) {}

WatchWindow::~WatchWindow() {
    // An end box still open when the window goes is stopped.
    if (box_)
        box_->stop();
}

void WatchWindow::start(net::Time now) {
    // A second start() does nothing while a watch exists.
    if (watch_)
        return;
    const net::WatchOutputs watchOutputs{
        outputs_.sound, outputs_.drawing,
        [this](int, int hostPlays) { return replayFor(hostPlays); }, &match_};
    watch_ = net::OnlineWatch::watch(host_, options_, watchOutputs, now);
    afterUpdate();
}

net::ConfirmedFrames* WatchWindow::replayFor(int hostPlays) {
    // A match the host left unfinished ends its replay here; a decided one ended it already.
    finishReplay();
    // Assigning the new replay destroys the one just finished.
    replay_ = std::make_unique<net::OnlineReplay>(0, outputs_.replays, ReplayRecorder::wallClock,
                                                  hostPlays);
    return replay_.get();
}

void WatchWindow::finishReplay() {
    if (replay_)
        replay_->finish(match_.confirmedMatch());
}

void WatchWindow::screenKey(std::uint16_t key, net::Time now) {
    // Only Esc counts, and only while a watch is running and has not ended.
    if (!watch_ || key != vk::escape || watch_->status() == net::WatchStatus::ended)
        return;
    watch_->leave(now);
    afterUpdate();
}

void WatchWindow::update(net::Time now) {
    if (!watch_)
        return;
    watch_->update(now);
    afterUpdate();
}

std::optional<net::Time> WatchWindow::nextDeadline() const {
    if (!watch_)
        return std::nullopt;
    const net::Time next = watch_->nextDeadline();
    // Time::max() from the watch means it has no deadline, which is reported as none.
    if (next == net::Time::max())
        return std::nullopt;
    return next;
}

void WatchWindow::afterUpdate() {
    // endTold_ makes ended() run once even though afterUpdate() follows every step.
    if (watch_->status() == net::WatchStatus::ended && !endTold_)
        ended();
    if (std::string now = caption(); now != caption_) {
        caption_ = std::move(now);
        if (outputs_.captionChanged)
            outputs_.captionChanged();
    }
}

void WatchWindow::ended() {
    endTold_ = true;
    finishReplay();
    // The English text is used as a test: an empty text means there is nothing to tell, so no box
    // is shown.
    const std::string english = endText(wordsFor(Language::english));
    if (watch_->end() == net::WatchEnd::left || english.empty()) {
        outputs_.close();
        return;
    }
    // The box gets endText as a function so that it can word the end in outputs_.language;
    // outputs_.close is passed along for when the box is done.
    box_ = tellTheEnd([this](const Words& words) { return endText(words); }, outputs_.err,
                      outputs_.boxProgram, outputs_.language, outputs_.post, outputs_.close);
}

void WatchWindow::close(net::Time now) {
    if (box_)
        box_->stop();
    if (!watch_)
        return;
    // A watch that has already ended is not told to leave a second time.
    if (watch_->status() != net::WatchStatus::ended)
        watch_->leave(now);
    // The step function reads net::Clock::now() on each call instead of reusing now.
    serveTheFarewell(
        now, [this] { return nextDeadline(); }, [this] { watch_->update(net::Clock::now()); });
    finishReplay();
}

bool WatchWindow::waiting() const {
    // Before start() there is no watch, and that also counts as waiting.
    return !watch_ || watch_->status() == net::WatchStatus::connecting ||
           watch_->status() == net::WatchStatus::waitingForMatch;
}

std::string WatchWindow::waitingBand(const Words& words) const {
    return words(Word::watchBand);
}

std::string WatchWindow::caption() const {
    const Words& words = wordsFor(outputs_.language);
    const std::string whom = endpointText(host_);
    if (!watch_ || watch_->status() == net::WatchStatus::connecting)
        return words(Word::watchCalling, {whom}) + std::string(words[Word::watchLeaveKey]);
    switch (watch_->status()) {
    case net::WatchStatus::waitingForMatch:
        return words(Word::watchWaitingForMatch, {whom}) + std::string(words[Word::watchLeaveKey]);
    case net::WatchStatus::watching:
        return watchingCaption(words, whom, watch_->matchNumber(), watch_->secondsBehind());
    default: {
        std::string text = endText(words);
        // A trailing full stop is dropped from the end text when it is used as the caption.
        if (!text.empty() && text.back() == '.')
            text.pop_back();
        return text;
    }
    }
}

std::optional<std::string> WatchWindow::numbers(const Words& words) const {
    // The numbers appear only while Tab is held and a match is being watched.
    if (!numbersShown_ || !watch_ || watch_->status() != net::WatchStatus::watching)
        return std::nullopt;
    return words(Word::watchNumbers,
                 {std::to_string(watch_->shownFrame()), std::to_string(watch_->knownFrame()),
                  wholeSeconds(watch_->secondsBehind())});
}

int WatchWindow::exitStatus() const {
    if (!watch_)
        return 0;
    // Status 0 means no end yet, the series over, or Esc; every other end gives 1.
    switch (watch_->end()) {
    case net::WatchEnd::none:
    case net::WatchEnd::seriesOver:
    case net::WatchEnd::left:
        return 0;
    default:
        return 1;
    }
}

std::string WatchWindow::endText(const Words& words) const {
    if (!watch_)
        return {};
    return watchEndText(words, watch_->end(), watch_->endMessage(words), options_.silenceLimit);
}

} // namespace quorvane::app
