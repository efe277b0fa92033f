/*
 * Keeps the host's last two matches as both players' confirmed inputs and decides, for each
 * spectator, which match it is on and what it is sent. beginMatch opens a log; addFrame, record
 * and endMatch fill the newest one; update then places each spectator, drops one that is owed
 * frames and has been silent for silenceLimit, and serves the rest an announcement once plus input
 * packets from its acknowledgement. heard is the only way a spectator's progress moves: a WatchAck
 * for its match, no higher than what serve sent, raises acked and lastHeard, and every refused
 * packet counts towards badPacketLimit. Before any beginMatch, addFrame and record do nothing and
 * update serves no one.
 */
#include "net/watch_hub.h"

#include <algorithm>

namespace quorvane::net {

WatchHub::WatchHub(const SpectatorLimits& limits) : limits_(limits) {}

bool WatchHub::add(SpectatorId who, Time now) {
    if (full() || has(who))
        return false;
    Spectator s;
    s.id = who;
    s.lastHeard = now;
    s.windowStart = now;
    spectators_.push_back(s);
    return true;
}

void WatchHub::remove(SpectatorId who) {
    spectators_.erase(std::remove_if(spectators_.begin(), spectators_.end(),
                                     [&](const Spectator& s) { return s.id == who; }),
                      spectators_.end());
}

bool WatchHub::has(SpectatorId who) const {
    return std::any_of(spectators_.begin(), spectators_.end(),
                       [&](const Spectator& s) { return s.id == who; });
}

int WatchHub::acknowledged(SpectatorId who) const {
    for (const Spectator& s : spectators_)
        if (s.id == who)
            return s.acked;
    return 0;
}

int WatchHub::watching(SpectatorId who) const {
    for (const Spectator& s : spectators_)
        if (s.id == who)
            return s.match;
    return 0;
}

void WatchHub::beginMatch(int number, int hostPlays, std::uint64_t seed) {
    Log log;
    log.number = number;
    log.hostPlays = hostPlays;
    log.seed = seed;
    logs_.push_back(std::move(log));
    // A third match drops the oldest log; place then finds no log for a spectator still on it and
    // moves it to the newest.
    while (logs_.size() > 2)
        logs_.pop_front();
}

void WatchHub::addFrame(InputBits player1, InputBits player2) {
    // A log stops growing once it is over or holds maxFrameNumber frames.
    if (logs_.empty() || logs_.back().over ||
        logs_.back().frames.size() >= static_cast<std::size_t>(maxFrameNumber))
        return;
    logs_.back().frames.push_back({player1, player2});
}

void WatchHub::endMatch() {
    if (!logs_.empty())
        logs_.back().over = true;
}

void WatchHub::record(const RollbackSession& session) {
    if (logs_.empty() || logs_.back().over)
        return;
    // frames() is what the newest log holds, so only frames confirmed since the last call are
    // added: 10 held and confirmedFrame 13 adds frames 10, 11 and 12.
    for (int f = frames(); f < session.confirmedFrame(); ++f)
        addFrame(session.confirmedInput(f, 1), session.confirmedInput(f, 2));
    if (session.endedByTheGame())
        endMatch();
}

const WatchHub::Log* WatchHub::logOf(int number) const {
    for (const Log& log : logs_)
        if (log.number == number)
            return &log;
    return nullptr;
}

bool WatchHub::place(Spectator& s, Time now) {
    if (logs_.empty())
        return false;
    const Log* log = logOf(s.match);
    int next = 0;
    if (log == nullptr)
        next = logs_.back().number; // new, or its match is no longer kept
    else if (log->over && s.acked >= static_cast<int>(log->frames.size()) &&
             log->number != logs_.back().number)
        next = logs_.back().number; // it has all of its match: on to the newest
    // next stays 0 while the spectator's match is kept and it lacks frames, the match still runs,
    // or it is already the newest.
    if (next != 0) {
        s.previousMatch = s.match;
        s.match = next;
        s.announced = false;
        s.acked = 0;
        s.sent = 0;
        s.sentOnce = false;
        s.lastHeard = now; // its silence counts from the announcement
    }
    return true;
}

bool WatchHub::owed(const Spectator& s) const {
    const Log* log = logOf(s.match);
    return log != nullptr && (!log->over || s.acked < static_cast<int>(log->frames.size()));
}

void WatchHub::serve(Spectator& s, Time now, std::vector<Send>& sends) {
    // update calls place just before this, so the spectator's match has a log here.
    const Log& log = *logOf(s.match);
    if (!s.announced) {
        sends.push_back({s.id,
                         WatchMatch{static_cast<std::uint16_t>(log.number),
                                    static_cast<std::uint8_t>(log.hostPlays), log.seed},
                         true});
        s.announced = true;
    }
    const int total = static_cast<int>(log.frames.size());
    const bool lacking = s.acked < total;
    // With the defaults, a spectator that lacks frames gets a burst every 35 ms, and one that has
    // them all gets a packet every 250 ms.
    const auto interval = lacking ? limits_.sendInterval : limits_.idleInterval;
    if (s.sentOnce && now - s.lastSend < interval)
        return;
    s.lastSend = now;
    s.sentOnce = true;
    // Each burst starts again from the acknowledgement, so frames lost on the unreliable channel
    // are sent again; one burst carries at most packetsPerSend times maxWatchInputsPerPacket
    // frames.
    int from = s.acked;
    for (int n = 0; n < limits_.packetsPerSend; ++n) {
        WatchInputs m;
        m.match = static_cast<std::uint16_t>(log.number);
        m.firstFrame = static_cast<std::uint32_t>(from);
        // When acked equals total, count is 0 and a single empty packet goes out with confirmed
        // and over, which is the idle packet.
        m.count = static_cast<std::uint8_t>(std::min(maxWatchInputsPerPacket, total - from));
        for (int i = 0; i < m.count; ++i)
            m.inputs[static_cast<std::size_t>(i)] = log.frames[static_cast<std::size_t>(from + i)];
        m.confirmed = static_cast<std::uint32_t>(total);
        m.over = log.over;
        sends.push_back({s.id, m, false});
        from += m.count;
        // sent is the ceiling heard enforces on an acknowledgement.
        s.sent = std::max(s.sent, from);
        if (from >= total)
            break;
    }
}

void WatchHub::update(Time now, std::vector<Send>& sends, std::vector<Dropped>& dropped) {
    for (Spectator& s : spectators_) {
        if (!place(s, now))
            continue;
        if (owed(s) && now - s.lastHeard >= limits_.silenceLimit) {
            dropped.push_back({s.id, SpectatorDrop::silent});
            continue;
        }
        serve(s, now, sends);
    }
    // Removal waits until the loop is done, so spectators_ is not erased from while it is being
    // walked.
    for (const Dropped& d : dropped)
        remove(d.who);
}

Time WatchHub::nextDeadline() const {
    Time next = Time::max();
    for (const Spectator& s : spectators_) {
        if (logs_.empty())
            break;
        // Time::min asks for an update at once, because this spectator has not been announced or
        // sent anything yet.
        if (!s.announced || !s.sentOnce)
            return Time::min();
        // sendInterval is used even for idle spectators, so update may come early; serve then
        // returns without sending.
        next = std::min(next, s.lastSend + limits_.sendInterval);
    }
    return next;
}

bool WatchHub::caughtUp() const {
    return std::all_of(spectators_.begin(), spectators_.end(), [&](const Spectator& s) {
        return logs_.empty() || (s.match == logs_.back().number && s.acked >= frames());
    });
}

SpectatorDrop WatchHub::heard(SpectatorId who, std::span<const std::uint8_t> bytes, Time now) {
    auto it = std::find_if(spectators_.begin(), spectators_.end(),
                           [&](const Spectator& s) { return s.id == who; });
    if (it == spectators_.end())
        return SpectatorDrop::none;
    Spectator& s = *it;
    bool good = true;
    // The rate is counted in one-second windows that start with the first packet after the
    // previous window ran out.
    if (now - s.windowStart >= std::chrono::seconds(1)) {
        s.windowStart = now;
        s.windowPackets = 0;
    }
    // Packets past packetsPerSecond are refused without being decoded.
    if (++s.windowPackets > limits_.packetsPerSecond) {
        good = false;
    } else {
        const std::optional<Message> m = decode(bytes);
        const WatchAck* ack = m ? std::get_if<WatchAck>(&*m) : nullptr;
        if (ack == nullptr) {
            good = false;
        } else if (s.match != 0 && ack->match == s.match) {
            if (static_cast<int>(ack->received) > s.sent) {
                good = false; // frames it was never sent
            } else {
                // max keeps a reordered, older acknowledgement from moving acked back.
                s.acked = std::max(s.acked, static_cast<int>(ack->received));
                s.lastHeard = now;
            }
        } else if (s.previousMatch == 0 || ack->match != s.previousMatch) {
            good = false; // a match it is not on (a late one of the last is let be)
        }
    }
    // bad never resets: with badPacketLimit 8, the eighth refused packet of the spectator's life
    // erases it.
    if (good || ++s.bad < limits_.badPacketLimit)
        return SpectatorDrop::none;
    spectators_.erase(it);
    return SpectatorDrop::badPackets;
}

} // namespace quorvane::net
