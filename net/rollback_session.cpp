#include "net/rollback_session.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace quorvane::net {

namespace {

constexpr Clock::duration framePeriod = std::chrono::milliseconds(35);
// The pace's correction: 1 ms per frame of offset, 3 ms at most, none under half a frame.
constexpr double adjustPerFrame = 1.0;
constexpr double maxAdjust = 3.0;
constexpr double deadBand = 0.5;
constexpr double leadSmoothing = 1.0 / 8;

std::uint32_t packPair(InputBits p1, InputBits p2) {
    return p1 | (static_cast<std::uint32_t>(p2) << 16);
}

} // namespace

RollbackSession::RollbackSession(const SessionConfig& config, SessionGame& game, PacketSender& out)
    : config_(config), game_(game), out_(out) {
    config_.inputDelay = std::clamp(config_.inputDelay, 0, maxInputDelay);
    config_.localPlayer = config_.localPlayer == 2 ? 2 : 1;
    // The frames below the delay have empty local input.
    localEnd_ = config_.inputDelay;
    saved_.fill(-1);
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

void RollbackSession::finish(SessionEnd reason) {
    if (ended())
        return;
    end_ = reason;
}

void RollbackSession::peerLeft() {
    finish(SessionEnd::peerLeft);
}

void RollbackSession::connectionLost() {
    finish(SessionEnd::connectionLost);
}

void RollbackSession::invalid() {
    ++stats_.invalidPackets;
    if (stats_.invalidPackets >= invalidPacketLimit)
        finish(SessionEnd::badPeer);
}

void RollbackSession::addToNextInput(InputBits bits) {
    pendingBits_ |= bits & inputBitsMask;
}

void RollbackSession::receive(std::span<const std::uint8_t> bytes, Time now) {
    if (!started_ || (ended() && !endedByTheGame()))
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
        if (remote_[slot(static_cast<int>(f))] != in->inputs[static_cast<std::size_t>(f - first)]) {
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
        const InputBits input = in->inputs[static_cast<std::size_t>(f - first)];
        remote_[slot(frame)] = input;
        if (frame < current_ && used_[slot(frame)] != input &&
            (rollbackFrom_ < 0 || frame < rollbackFrom_))
            rollbackFrom_ = frame;
    }
    remoteKnown_ = std::max<int>(remoteKnown_, static_cast<int>(end));
    if (in->checkFrame != 0) {
        Check& c = peerChecks_[(in->checkFrame / checkInterval) % peerChecks_.size()];
        c = Check{static_cast<int>(in->checkFrame), in->checkHash};
    }
}

InputBits RollbackSession::guess() const {
    if (remoteKnown_ == 0)
        return 0;
    return remote_[slot(remoteKnown_ - 1)] & config_.heldBits;
}

void RollbackSession::play(int frame, bool again) {
    saved_[static_cast<std::size_t>(frame) % savedFrames] = frame;
    game_.saveState(frame);

    const bool known = frame < remoteKnown_;
    const InputBits local = local_[slot(frame)];
    const InputBits remote = known ? remote_[slot(frame)] : guess();
    used_[slot(frame)] = remote;
    FrameInputs inputs;
    const std::size_t own = config_.localPlayer == 1 ? 0 : 1;
    inputs.bits[own] = local;
    inputs.confirmed[own] = true;
    inputs.bits[1 - own] = remote;
    inputs.confirmed[1 - own] = known;
    game_.advanceFrame(frame, inputs, again);
}

void RollbackSession::resolveRollback() {
    if (rollbackFrom_ < 0)
        return;
    const int from = rollbackFrom_;
    rollbackFrom_ = -1;
    if (from >= current_)
        return;
    if (saved_[static_cast<std::size_t>(from) % savedFrames] != from)
        return; // cannot happen: a guess is never older than maxPrediction frames
    game_.loadState(from);
    for (int f = from; f < current_; ++f)
        play(f, true);
    const int length = current_ - from;
    ++stats_.rollbacks;
    ++stats_.rollbackLengths[static_cast<std::size_t>(
        std::min<int>(length, static_cast<int>(stats_.rollbackLengths.size()) - 1))];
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

void RollbackSession::advance(InputBits held, Time now) {
    local_[slot(localEnd_)] = static_cast<InputBits>((held & inputBitsMask) | pendingBits_);
    pendingBits_ = 0;
    ++localEnd_;
    play(current_, false);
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

void RollbackSession::update(Time now, InputBits held) {
    if (!started_)
        return;
    if (ended()) {
        if (endedByTheGame() && !settled() && now - lastSend_ >= framePeriod)
            send(now);
        return;
    }
    if (now - lastProgress_ >= silenceLimit() && !heldAtLastFrame()) {
        finish(SessionEnd::peerSilent);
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
}

Time RollbackSession::nextDeadline() const {
    Time next = heldAtLastFrame() ? Time::max() : lastProgress_ + silenceLimit();
    if (waiting_ || (config_.lastFrame >= 0 && current_ >= config_.lastFrame))
        next = std::min(next, lastSend_ + framePeriod);
    else
        next = std::min(next, nextFrame_);
    return next;
}

void RollbackSession::confirm() {
    const int upTo = std::min(remoteKnown_, current_);
    if (upTo <= confirmed_)
        return;
    for (int f = confirmed_; f < upTo; ++f) {
        const InputBits local = local_[slot(f)];
        const InputBits remote = remote_[slot(f)];
        confirmedLog_.push_back(config_.localPlayer == 1 ? packPair(local, remote)
                                                         : packPair(remote, local));
    }
    const int first = confirmed_;
    confirmed_ = upTo;
    for (int c = (first / checkInterval + 1) * checkInterval; c <= confirmed_; c += checkInterval) {
        const Check check{c, game_.checksum(c)};
        ownChecks_[static_cast<std::size_t>(c / checkInterval) % ownChecks_.size()] = check;
        lastCheck_ = check;
    }
    const SessionEnd end = game_.confirmed(confirmed_);
    if (end == SessionEnd::matchOver || end == SessionEnd::quitToMenu)
        finish(end);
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
            desyncFrame_ = own.frame;
            finish(SessionEnd::desync);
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

InputBits RollbackSession::confirmedInput(int frame, int player) const {
    if (frame < 0 || frame >= static_cast<int>(confirmedLog_.size()))
        return 0;
    const std::uint32_t pair = confirmedLog_[static_cast<std::size_t>(frame)];
    return static_cast<InputBits>(player == 1 ? pair : pair >> 16);
}

} // namespace quorvane::net
