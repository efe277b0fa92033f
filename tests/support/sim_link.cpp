/*
 * Implements the simulated link, the scripted player and the event-driven match runner. SimLink
 * queues copies of each packet with a drawn arrival time and a sending number, and hands them back
 * sorted once they are due. ScriptedPlayer draws held directions, bombs and screen keys from its
 * own random source. SimulatedMatch::run finds the earliest pending event (a side's start, a
 * session deadline or a packet arrival) and moves the shared clock there. It then starts sides,
 * delivers packets (through the handshake for a joiner still awaiting its welcome) and updates
 * sessions, which send through their Runner onto that side's outgoing link.
 */
#include "tests/support/sim_link.h"

#include "net/handshake.h"

#include <algorithm>
#include <utility>

namespace quorvane::net {

SimLink::SimLink(const LinkProfile& profile, std::uint64_t seed)
    : profile_(profile), random_(seed) {}

// Scales the draw by 2^32, so a draw of 2147483648 gives 0.5.
double SimLink::uniform() {
    return random_.next() / 4294967296.0;
}

void SimLink::send(std::span<const std::uint8_t> bytes, Time now) {
    ++packetsSent_;
    bytesSent_ += static_cast<std::int64_t>(bytes.size());
    // Every draw is made whatever the outcome, so one profile's packets do not shift another's.
    const double lost = uniform();
    const double twice = uniform();
    const double held = uniform();
    const double heldFor = uniform();
    // Loss is checked first, so a lost packet is never duplicated: with loss 0.1 and duplicate
    // 0.05, draws of 0.3 and 0.02 give two copies.
    const int copies = lost < profile_.loss ? 0 : twice < profile_.duplicate ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
        // Each copy draws its own jitter, so two copies can arrive at different times; the
        // jittered part is cut to whole microseconds.
        auto delay = std::chrono::duration_cast<Clock::duration>(
            profile_.delay +
            std::chrono::duration_cast<std::chrono::microseconds>(profile_.jitter * uniform()));
        // The hold is decided once per send, so every copy gets the same extra time: heldFor 0.25
        // adds 25 ms.
        if (held < profile_.reorder)
            delay += std::chrono::duration_cast<Clock::duration>(
                std::chrono::microseconds(static_cast<long>(heldFor * 100000)));
        // sent_ counts copies rather than sends and breaks ties between packets due at the same
        // time.
        inFlight_.push_back(
            Packet{now + delay, sent_++, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    }
}

void SimLink::sendReliable(std::span<const std::uint8_t> bytes, Time now, Clock::duration retry) {
    // Duplication is off during the retries, so each attempt yields at most one copy; loss, delay,
    // jitter and hold still apply, and the setting is restored afterwards.
    const double duplicate = std::exchange(profile_.duplicate, 0.0);
    // Bounded: a link that loses every copy (loss 1) still ends.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // A grown queue means this attempt got through; otherwise the next one goes a retry later,
        // e.g. the third attempt at now + 2 × retry.
        const std::size_t before = inFlight_.size();
        send(bytes, now + retry * attempt);
        if (inFlight_.size() > before)
            break;
    }
    profile_.duplicate = duplicate;
}

// An empty link gives no time, which run takes as no event from this link.
std::optional<Time> SimLink::nextArrival() const {
    std::optional<Time> next;
    for (const Packet& p : inFlight_)
        if (!next || p.at < *next)
            next = p.at;
    return next;
}

std::vector<std::vector<std::uint8_t>> SimLink::arrived(Time now) {
    std::vector<Packet> due;
    // Due packets are moved out, and later ones stay in flight in their existing order.
    for (auto it = inFlight_.begin(); it != inFlight_.end();) {
        if (it->at <= now) {
            due.push_back(std::move(*it));
            it = inFlight_.erase(it);
        } else {
            ++it;
        }
    }
    // Ordering by arrival, then by sending number, lets a held-back packet arrive after one sent
    // later and keeps simultaneous arrivals in sending order.
    std::sort(due.begin(), due.end(), [](const Packet& a, const Packet& b) {
        return a.at != b.at ? a.at < b.at : a.order < b.order;
    });
    std::vector<std::vector<std::uint8_t>> out;
    for (Packet& p : due)
        out.push_back(std::move(p.bytes));
    return out;
}

ScriptedPlayer::ScriptedPlayer(std::uint64_t seed, const Habits& habits)
    : habits_(habits), random_(seed) {}

FrameInput ScriptedPlayer::next(const MatchState& seen) {
    FrameInput in;
    switch (seen.screen) {
    case Screen::battle:
        // A new plan is drawn only once the last one has run out; holdFor_ counts the frames it
        // has left.
        if (holdFor_ <= 0) {
            held_ = PlayerCommand{};
            // Draws 0 to 3 give one direction each, 4 a corner, and anything else standing still.
            switch (draw(6)) {
            case 0:
                held_.up = held_.verticalFirst = true;
                break;
            case 1:
                held_.down = held_.verticalFirst = true;
                break;
            case 2:
                held_.left = true;
                break;
            case 3:
                held_.right = true;
                break;
            case 4: // a corner: two directions, either axis first
                held_.up = draw(2) == 0;
                held_.down = !held_.up;
                held_.left = draw(2) == 0;
                held_.right = !held_.left;
                held_.verticalFirst = draw(2) == 0;
                break;
            default: // standing still
                break;
            }
            // The plan lasts 2 to 25 frames, and the decrement below uses one of them at once.
            holdFor_ = 2 + draw(24);
        }
        --holdFor_;
        in.command = held_;
        // The bomb is drawn afresh every frame, whatever direction is held.
        in.command.bomb = chance(habits_.bombChance);
        if (in.command.bomb)
            holdFor_ = 0; // and away, in some direction, from the next frame on
        if (chance(habits_.pauseChance))
            in.screenKeys = screenEscape;
        // Leaving a battle frame with no wait planned gives the next band a fresh wait.
        waitFor_ = -1;
        break;
    case Screen::paused:
    case Screen::roundOver:
        // A moment to look at the band, then Enter (or F10 on the pause, sometimes).
        if (waitFor_ < 0)
            waitFor_ = 5 + draw(40);
        // Post-decrement: a wait of 5 sends the key on the sixth frame on the band, when the
        // counter reads 0.
        if (waitFor_-- == 0) {
            // The quit chance is drawn only on the pause, so a round-over screen spends no draw on
            // it and always gets Enter.
            in.screenKeys = seen.screen == Screen::paused && chance(habits_.quitChance)
                                ? screenF10
                                : screenEnter;
            waitFor_ = -1;
        }
        break;
    default:
        break;
    }
    return in;
}

void SimulatedMatch::Runner::sendPacket(std::span<const std::uint8_t> bytes) {
    // A silenced side's packets never reach the link, so they count in neither packetsSent nor
    // bytesSent.
    if (!silent)
        link->send(bytes, match->now_);
}

SimulatedMatch::SimulatedMatch(const Side& host, const Side& join, std::uint64_t linkSeed) {
    const Side* plans[2] = {&host, &join};
    for (int i = 0; i < 2; ++i) {
        Runner& r = sides_[i];
        const Side& plan = *plans[i];
        r.match = this;
        r.side = i + 1;
        SessionConfig config = plan.config;
        config.localPlayer = i + 1;
        config.heldBits = heldRecordBits;
        r.seed = plan.seed;
        r.game = std::make_unique<OnlineMatch>(r.output, r.output);
        r.game->begin(plan.seed, plan.confirmed);
        r.session = std::make_unique<RollbackSession>(config, *r.game, r);
        // Pointing the output at the game's picture lets each banner record the clock shown under
        // it.
        r.output.shown = &r.game->picture();
        // Both links are seeded from the one link seed: 2 × seed for the host's and 2 × seed + 1
        // for the joiner's.
        r.link = std::make_unique<SimLink>(plan.outgoing, linkSeed * 2 + static_cast<unsigned>(i));
        r.startsAt = Time{} + plan.startsAt;
        // Only the second side can await a welcome; the flag on the host's plan is ignored.
        r.awaitsWelcome = i == 1 && plan.awaitsWelcome;
        r.lastFrame = config.lastFrame;
        if (plan.player) {
            r.player = plan.player;
        } else {
            // The default player is seeded apart from the match and per side: match seed 10 gives
            // 41 to the host and 42 to the joiner.
            auto scripted =
                std::make_shared<ScriptedPlayer>(plan.seed * 4 + 1 + static_cast<unsigned>(i));
            r.player = [scripted](const MatchState& seen) { return scripted->next(seen); };
        }
    }
}

std::chrono::microseconds SimulatedMatch::elapsed() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(now_ - Time{});
}

void SimulatedMatch::inject(int toSide, std::span<const std::uint8_t> bytes) {
    Runner& r = sides_[toSide - 1];
    // The bytes bypass the link, so they suffer no delay or loss and arrive at the current time.
    r.session->receive(bytes, now_);
}

void SimulatedMatch::update(Runner& r) {
    RollbackSession& s = *r.session;
    // The player decides once per frame, before the frame is played.
    if (s.frame() >= r.scriptedFrames) {
        const FrameInput in = r.player(r.game->currentState());
        r.held = in.command;
        // Screen keys go into the next input once, while the command is kept in held and sent with
        // every update until the next decision.
        s.addToNextInput(packInput(FrameInput{{}, in.screenKeys}));
        r.scriptedFrames = s.frame() + 1;
    }
    s.update(now_, packInput(FrameInput{r.held, 0}));
    // An ended session gets no more presentation requests.
    if (!s.ended())
        r.game->present();
}

bool SimulatedMatch::finished() const {
    for (const Runner& r : sides_) {
        const RollbackSession& s = *r.session;
        if (s.ended())
            continue;
        // A session held at its last frame is done once that frame is final.
        if (r.started && r.lastFrame >= 0 && s.frame() == r.lastFrame &&
            s.confirmedFrame() == r.lastFrame)
            continue;
        return false;
    }
    return true;
}

bool SimulatedMatch::run(std::chrono::microseconds limit) {
    const Time end = Time{} + limit;
    for (;;) {
        if (finished() || handshakeFailed_)
            return true;
        std::optional<Time> next;
        auto consider = [&](Time t) {
            if (!next || t < *next)
                next = t;
        };
        for (const Runner& r : sides_) {
            // A side not yet started offers its start time, except a joiner already waiting, which
            // starts only when a welcome arrives.
            if (!r.started && !(r.awaitsWelcome && r.startsAt <= now_))
                consider(r.startsAt);
            else if (!r.session->ended())
                // A deadline never lies in the past after an update; were it to, time still
                // moves on.
                consider(std::max(r.session->nextDeadline(), now_ + std::chrono::microseconds(1)));
            if (const std::optional<Time> arrival = r.link->nextArrival())
                consider(*arrival);
        }
        // Nothing is pending anywhere, so no further event can happen.
        if (!next)
            return finished();
        // The next event lies past the limit, so the clock stops short of it and the run reports
        // the limit.
        if (*next > end)
            return false;
        // Taking the maximum keeps the shared clock from moving backwards.
        now_ = std::max(now_, *next);

        for (Runner& r : sides_) {
            // The host is checked first, so its welcome leaves in the same step in which it
            // starts.
            if (!r.started && !r.awaitsWelcome && r.startsAt <= now_) {
                r.session->start(now_);
                r.started = true;
                if (r.side == 1 && sides_[1].awaitsWelcome) {
                    // The host has heard the hello: its welcome goes out reliably, and its
                    // frames (with their inputs) begin at once.
                    const LinkProfile& p = r.link->profile();
                    // Retries come at twice the longest one-way time plus 50 ms: with a 30 ms
                    // delay and 10 ms jitter, every 130 ms.
                    r.link->sendReliable(encode(Welcome{"v.sim", r.seed}), now_,
                                         2 * (p.delay + p.jitter) + std::chrono::milliseconds(50));
                }
            }
        }
        bool heard[2] = {false, false};
        for (int i = 0; i < 2; ++i) {
            Runner& other = sides_[1 - i];
            // Side i's link carries its packets, so they are delivered to the other side.
            for (const std::vector<std::uint8_t>& bytes : sides_[i].link->arrived(now_)) {
                // A packet that comes before the other side has started is lost, as a datagram
                // to a port nobody listens on.
                if (!other.started && other.awaitsWelcome && other.startsAt <= now_) {
                    // Each packet reaching a waiting joiner, the welcome included, goes to the
                    // handshake and never to the session.
                    const HandshakeAnswer answer = joinerHears(bytes, "v.sim");
                    if (answer.step == HandshakeAnswer::Step::start) {
                        other.awaitsWelcome = false;
                        other.started = true;
                        other.session->start(now_);
                        welcomedAt_ = elapsed();
                    } else if (answer.step != HandshakeAnswer::Step::wait) {
                        handshakeFailed_ = true;
                    }
                    continue;
                }
                if (!other.started)
                    continue;
                other.session->receive(bytes, now_);
                // Marks the receiving side, so it updates in this step even before its deadline.
                heard[1 - i] = true;
            }
        }
        for (int i = 0; i < 2; ++i) {
            Runner& r = sides_[i];
            // A side that has started but neither heard anything nor reached its deadline waits
            // for its next event.
            if (r.started && !r.session->ended() && (heard[i] || r.session->nextDeadline() <= now_))
                update(r);
        }
    }
}

} // namespace quorvane::net
