#include "net/rollback_session.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace quorvane::net {

namespace {

constexpr Clock::duration framePeriod = std::chrono::milliseconds(frameMilliseconds);
// The pace's correction: 1 ms per frame of offset, 3 ms at most, none under half a frame.
constexpr double adjustPerFrame = 1.0;
constexpr double maxAdjust = 3.0;
constexpr double deadBand = 0.5;
constexpr double leadSmoothing = 1.0 / 8;

std::uint32_t packPair(const FrameInput& p1, const FrameInput& p2) {
    return packInput(p1) | (static_cast<std::uint32_t>(packInput(p2)) << 16);
}

} // namespace

RollbackSession::RollbackSession(const SessionConfig& config, SoundCues& sound,
                                 ScreenDrawing& drawing, PacketSender& out)
    : config_(config), sound_(sound), drawing_(drawing), out_(out), game_(config.seed) {
    config_.inputDelay = std::clamp(config_.inputDelay, 0, maxInputDelay);
    config_.localPlayer = config_.localPlayer == 2 ? 2 : 1;
    // The frames below the delay have empty local input.
    localEnd_ = config_.inputDelay;
    shown_ = game_.match();
}

void RollbackSession::start(Time now) {
    started_ = true;
    nextFrame_ = now;
    lastProgress_ = now;
    lastPlayed_ = now;
    lastSend_ = now - framePeriod;
}

std::chrono::milliseconds RollbackSession::silenceLimit() const {
    // Until the other side's first progress the limit is three times longer: the host starts
    // when it sends its welcome, and on a lossy link that welcome may take several of the
    // transport's resends to arrive before the joiner can send anything at all.
    return heardProgress_ ? config_.silenceLimit : config_.silenceLimit * 3;
}

void RollbackSession::finish(SessionEnd reason, std::string message) {
    if (ended())
        return;
    end_ = reason;
    endMessage_ = std::move(message);
}

void RollbackSession::peerLeft() {
    finish(SessionEnd::peerLeft, "The other player has left the match.");
}

void RollbackSession::connectionLost() {
    finish(SessionEnd::connectionLost,
           "The connection to the other player was lost; the match has stopped.");
}

void RollbackSession::invalid() {
    ++stats_.invalidPackets;
    if (stats_.invalidPackets >= invalidPacketLimit)
        finish(SessionEnd::badPeer,
               "The other side keeps sending packets this game cannot accept; the match has "
               "stopped.");
}

void RollbackSession::pressScreenKey(std::uint16_t virtualKey) {
    pendingKeys_ |= screenKeyOf(virtualKey);
}

void RollbackSession::receive(std::span<const std::uint8_t> bytes, Time now) {
    if (!started_ || (ended() && !endedOnTheMenu()))
        return;
    const std::optional<Message> message = decode(bytes);
    const Inputs* in = message ? std::get_if<Inputs>(&*message) : nullptr;
    if (in == nullptr) {
        invalid();
        return;
    }
    // Every number against what this side knows. The first input must not leave a gap after
    // the inputs known; none may lie further ahead than the other side can have played; it
    // cannot have received inputs this side has not made; inputs known already must not change.
    // A packet without inputs carries no frames at all, whatever its first frame says.
    const std::int64_t first = in->count == 0 ? remoteKnown_ : std::int64_t{in->firstFrame};
    const std::int64_t end = first + in->count;
    if (first > remoteKnown_ || end > std::int64_t{current_} + acceptAhead) {
        invalid();
        return;
    }
    if (in->received > static_cast<std::uint32_t>(localEnd_) ||
        in->frame > static_cast<std::uint32_t>(current_ + acceptAhead)) {
        invalid();
        return;
    }
    if (in->checkFrame != 0 &&
        (in->checkFrame % checkInterval != 0 ||
         in->checkFrame > static_cast<std::uint32_t>(current_ + acceptAhead))) {
        invalid();
        return;
    }
    for (std::int64_t f = std::max<std::int64_t>(first, remoteKnown_ - ring / 2);
         f < std::min<std::int64_t>(end, remoteKnown_); ++f) {
        if (!(remote_[slot(static_cast<int>(f))] ==
              in->inputs[static_cast<std::size_t>(f - first)])) {
            invalid();
            return;
        }
    }

    ++stats_.packetsReceived;
    // Only progress counts against the silence limit: inputs not known yet, or an
    // acknowledgement of inputs not acknowledged yet. A peer that keeps sending packets that
    // bring neither holds the match still as surely as one that sends nothing.
    if (end > remoteKnown_ || in->received > static_cast<std::uint32_t>(peerHas_)) {
        lastProgress_ = now;
        heardProgress_ = true;
    }
    peerHas_ = std::max(peerHas_, static_cast<int>(in->received));
    if (static_cast<int>(in->frame) >= peerFrame_) {
        peerFrame_ = static_cast<int>(in->frame);
        peerLead_ = in->lead / 16.0;
    }
    for (std::int64_t f = remoteKnown_; f < end; ++f) {
        const int frame = static_cast<int>(f);
        const FrameInput& input = in->inputs[static_cast<std::size_t>(f - first)];
        remote_[slot(frame)] = input;
        if (frame < current_ && !(used_[slot(frame)] == input) &&
            (rollbackFrom_ < 0 || frame < rollbackFrom_))
            rollbackFrom_ = frame;
    }
    remoteKnown_ = std::max<int>(remoteKnown_, static_cast<int>(end));
    if (in->checkFrame != 0) {
        Check& c = peerChecks_[(in->checkFrame / checkInterval) % peerChecks_.size()];
        c = Check{static_cast<int>(in->checkFrame), in->checkHash};
    }
}

FrameInput RollbackSession::guess() const {
    if (remoteKnown_ == 0)
        return FrameInput{};
    return FrameInput{remote_[slot(remoteKnown_ - 1)].command, 0};
}

void RollbackSession::play(int frame) {
    Saved& save = saved_[static_cast<std::size_t>(frame) % saves];
    save.frame = frame;
    game_.save(save.state);

    const FrameInput& local = local_[slot(frame)];
    const FrameInput remote = frame < remoteKnown_ ? remote_[slot(frame)] : guess();
    used_[slot(frame)] = remote;
    if (config_.localPlayer == 1)
        game_.step(local, remote);
    else
        game_.step(remote, local);

    const SoundEvents now = ledger_.simulated(frame, game_.sounds());
    for (int kind = 0; kind < soundEventKinds; ++kind)
        for (int n = 0; n < now[static_cast<std::size_t>(kind)]; ++n)
            sound_.playCue(cueOf(kind));
}

void RollbackSession::resolveRollback() {
    if (rollbackFrom_ < 0)
        return;
    const int from = rollbackFrom_;
    rollbackFrom_ = -1;
    if (from >= current_)
        return;
    const Saved& save = saved_[static_cast<std::size_t>(from) % saves];
    if (save.frame != from) // cannot happen: a guess is never older than maxPrediction frames
        return;
    game_.load(save.state);
    ledger_.rewind(from);
    for (int f = from; f < current_; ++f)
        play(f);
    const int length = current_ - from;
    ++stats_.rollbacks;
    ++stats_.rollbackLengths[static_cast<std::size_t>(
        std::min<int>(length, static_cast<int>(stats_.rollbackLengths.size()) - 1))];
    rolledBack_ = true;
}

bool RollbackSession::canAdvance() const {
    return current_ < remoteKnown_ + maxPrediction && localEnd_ - peerHas_ < sendWindow;
}

Clock::duration RollbackSession::period() const {
    // Half the difference of the two leads is how far this side runs ahead.
    const double offset = (leadAverage_ - peerLead_) / 2;
    if (std::abs(offset) < deadBand)
        return framePeriod;
    const double ms = std::clamp(offset * adjustPerFrame, -maxAdjust, maxAdjust);
    return framePeriod + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double, std::milli>(ms));
}

void RollbackSession::advance(const PlayerCommand& held, Time now) {
    local_[slot(localEnd_)] = FrameInput{held, pendingKeys_};
    pendingKeys_ = 0;
    ++localEnd_;
    play(current_);
    ++current_;
    ++stats_.frames;

    if (playedOnce_) {
        const Clock::duration p = now - lastPlayed_;
        stats_.periodSum += p;
        stats_.longestPeriod = std::max(stats_.longestPeriod, p);
        ++stats_.periods;
    }
    playedOnce_ = true;
    lastPlayed_ = now;

    const double lead = current_ - peerFrame_;
    leadAverage_ += (lead - leadAverage_) * leadSmoothing;
    nextFrame_ += period();
}

void RollbackSession::update(Time now, const PlayerCommand& held) {
    if (!started_)
        return;
    if (ended()) {
        if (endedOnTheMenu() && !settled() && now - lastSend_ >= framePeriod)
            send(now);
        return;
    }
    if (now - lastProgress_ >= silenceLimit() && !heldAtLastFrame()) {
        finish(SessionEnd::peerSilent, "Nothing has come from the other player for " +
                                           std::to_string(config_.silenceLimit.count() / 1000) +
                                           " seconds; the match has stopped.");
        return;
    }
    resolveRollback();

    int played = 0;
    while (now >= nextFrame_ && played < maxCatchUp) {
        if (config_.lastFrame >= 0 && current_ >= config_.lastFrame) {
            nextFrame_ = now + framePeriod;
            break;
        }
        if (!canAdvance()) {
            if (!waiting_)
                ++stats_.waits;
            waiting_ = true;
            break;
        }
        if (waiting_) {
            // After a wait the frames start again from now: the wait was the other side's.
            waiting_ = false;
            nextFrame_ = now;
        }
        advance(held, now);
        ++played;
    }
    if (played == maxCatchUp && now >= nextFrame_) {
        const auto behind = (now - nextFrame_) / framePeriod + 1;
        stats_.droppedFrames += static_cast<int>(behind);
        nextFrame_ = now + framePeriod;
    }

    confirm();
    if (ended())
        return;
    compareChecks();
    if (ended())
        return;
    if (played > 0 || now - lastSend_ >= framePeriod)
        send(now);
    // Drawn once per frame played, from the newest state; a rollback between two frames
    // shows with the next one.
    if (played > 0)
        present();
}

Time RollbackSession::nextDeadline() const {
    Time next = heldAtLastFrame() ? Time::max() : lastProgress_ + silenceLimit();
    if (waiting_ || (config_.lastFrame >= 0 && current_ >= config_.lastFrame))
        next = std::min(next, lastSend_ + framePeriod);
    else
        next = std::min(next, nextFrame_);
    return next;
}

const OnlineState& RollbackSession::stateAt(int frame) {
    if (frame < current_) {
        const Saved& save = saved_[static_cast<std::size_t>(frame) % saves];
        if (save.frame == frame)
            return save.state;
    }
    game_.save(scratch_);
    return scratch_;
}

void RollbackSession::confirm() {
    const int upTo = std::min(remoteKnown_, current_);
    if (upTo <= confirmed_)
        return;
    for (int f = confirmed_; f < upTo; ++f) {
        const FrameInput& local = local_[slot(f)];
        const FrameInput& remote = remote_[slot(f)];
        confirmedLog_.push_back(config_.localPlayer == 1 ? packPair(local, remote)
                                                         : packPair(remote, local));
    }
    const int first = confirmed_;
    confirmed_ = upTo;
    for (int c = (first / checkInterval + 1) * checkInterval; c <= confirmed_; c += checkInterval) {
        const Check check{c, hashState(stateAt(c))};
        ownChecks_[static_cast<std::size_t>(c / checkInterval) % ownChecks_.size()] = check;
        lastCheck_ = check;
    }
    ledger_.confirm(confirmed_);

    const OnlineState& confirmedState = stateAt(confirmed_);
    const MatchState& final = confirmedState.match;
    if (final.screen == Screen::menu) {
        if (final.wins1 >= 5 || final.wins2 >= 5) {
            const bool first1 = final.wins1 >= 5;
            finish(SessionEnd::matchOver,
                   "Player " + std::string(first1 ? "1" : "2") + " has won the match, " +
                       std::to_string(first1 ? final.wins1 : final.wins2) + " rounds to " +
                       std::to_string(first1 ? final.wins2 : final.wins1) + ".");
        } else {
            finish(SessionEnd::quitToMenu,
                   "Player " + std::to_string(confirmedState.menuBy) + " has given the match up.");
        }
    }
}

void RollbackSession::compareChecks() {
    for (Check& own : ownChecks_) {
        if (own.frame == 0)
            continue;
        const Check& peer = peerChecks_[(own.frame / checkInterval) % peerChecks_.size()];
        if (peer.frame != own.frame)
            continue;
        ++stats_.checksCompared;
        if (peer.hash != own.hash) {
            finish(SessionEnd::desync, "The two machines no longer agree on the match (the check "
                                       "of frame " +
                                           std::to_string(own.frame) +
                                           " differs); the match has stopped.");
            return;
        }
        own.frame = 0; // compared
    }
}

void RollbackSession::send(Time now) {
    Inputs m;
    // The oldest inputs the other side lacks go first.
    const int count = std::min(localEnd_ - peerHas_, maxInputsPerPacket);
    m.firstFrame = static_cast<std::uint32_t>(peerHas_);
    m.count = static_cast<std::uint8_t>(std::max(count, 0));
    for (int i = 0; i < m.count; ++i)
        m.inputs[static_cast<std::size_t>(i)] = local_[slot(peerHas_ + i)];
    m.received = static_cast<std::uint32_t>(remoteKnown_);
    m.frame = static_cast<std::uint32_t>(current_);
    m.lead = static_cast<std::int16_t>(std::clamp(std::lround(leadAverage_ * 16), -30000L, 30000L));
    m.checkFrame = static_cast<std::uint32_t>(lastCheck_.frame);
    m.checkHash = lastCheck_.hash;
    const std::vector<std::uint8_t> bytes = encode(m);
    out_.sendPacket(bytes);
    ++stats_.packetsSent;
    stats_.bytesSent += static_cast<std::int64_t>(bytes.size());
    lastSend_ = now;
}

void RollbackSession::present() {
    const bool rolledBack = rolledBack_;
    rolledBack_ = false;
    game_.save(scratch_);
    const Screen screen = scratch_.match.screen;
    if (screen != Screen::battle && screen != Screen::paused && screen != Screen::roundOver)
        return; // the menu: the session ends once it is confirmed
    const bool newScreen = !presented_ || screen != shownScreen_;
    const bool newRound = !presented_ || scratch_.headers != shownHeaders_;
    const bool newBanner = scratch_.banner != shownBanner_;
    if (screen != Screen::battle && !newScreen && !newRound && !rolledBack &&
        !(screen == Screen::roundOver && newBanner))
        return; // the band or the banner stands over a match that has not changed

    shown_ = scratch_.match;
    shown_.clockMin = scratch_.frameClockMin;
    shown_.clockSec = scratch_.frameClockSec;
    if (newRound)
        drawing_.drawHeader();
    drawing_.composeFrame();
    if (screen == Screen::paused)
        drawing_.drawPauseBand();
    else if (screen == Screen::roundOver)
        drawing_.drawRoundBanner(scratch_.banner);
    presented_ = true;
    shownScreen_ = screen;
    shownHeaders_ = scratch_.headers;
    shownBanner_ = scratch_.banner;
}

OnlineState RollbackSession::confirmedState() const {
    const Saved& save = saved_[static_cast<std::size_t>(confirmed_) % saves];
    if (confirmed_ < current_ && save.frame == confirmed_)
        return save.state;
    OnlineState s;
    game_.save(s);
    return s;
}

std::uint64_t RollbackSession::confirmedHash() const {
    return hashState(confirmedState());
}

FrameInput RollbackSession::confirmedInput(int frame, int player) const {
    if (frame < 0 || frame >= static_cast<int>(confirmedLog_.size()))
        return FrameInput{};
    const std::uint32_t pair = confirmedLog_[static_cast<std::size_t>(frame)];
    return unpackInput(static_cast<std::uint16_t>(player == 1 ? pair : pair >> 16))
        .value_or(FrameInput{});
}

} // namespace quorvane::net
