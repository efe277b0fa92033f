#include "net/watch_feed.h"

#include <algorithm>

namespace quorvane::net {

WatchFeed::Heard WatchFeed::heard(const Message& message) {
    if (const auto* m = std::get_if<WatchMatch>(&message)) {
        // Announced once each, in order; never so many ahead of the picture.
        if (m->match <= newest_ || matches_.size() >= maxQueuedMatches)
            return Heard::bad;
        WatchedMatch next;
        next.number = m->match;
        next.hostPlays = m->hostPlays;
        next.seed = m->seed;
        matches_.push_back(std::move(next));
        newest_ = m->match;
        return Heard::taken;
    }
    if (const auto* m = std::get_if<WatchInputs>(&message))
        return heardInputs(*m);
    return Heard::bad; // nothing else comes from a host to its spectators
}

WatchFeed::Heard WatchFeed::heardInputs(const WatchInputs& m) {
    // Inputs of a match before the newest come late; those of one not announced yet may pass
    // its announcement (another channel).
    if (matches_.empty() || m.match != newest_ || matches_.back().number != m.match)
        return Heard::ignored;
    WatchedMatch& match = matches_.back();
    const int first = static_cast<int>(m.firstFrame);
    const int confirmed = static_cast<int>(m.confirmed);
    const int held = static_cast<int>(match.frames.size());
    if (confirmed > maxWatchedFrames)
        return Heard::bad;
    // The end, once told, stays where it is; frames past it never come (a packet sent before
    // the end may still arrive).
    if (match.over && (confirmed > match.confirmed || (m.over && confirmed != match.confirmed)))
        return Heard::bad;
    // An end is at the last frame confirmed: never below what was held or said before.
    if (m.over && (confirmed < held || confirmed < match.confirmed))
        return Heard::bad;
    ackDue_ = true;
    if (first > held)
        return Heard::ignored; // a gap: the host sends again from what we acknowledge
    for (int i = 0; i < m.count; ++i) {
        const int frame = first + i;
        const std::array<InputBits, 2>& bits = m.inputs[static_cast<std::size_t>(i)];
        if (frame < held) {
            if (match.frames[static_cast<std::size_t>(frame)] != bits)
                return Heard::bad; // confirmed inputs never change
        } else {
            match.frames.push_back(bits);
        }
    }
    // Packets come out of order: the newest word on the confirmed frames counts.
    match.confirmed = std::max({match.confirmed, confirmed, static_cast<int>(match.frames.size())});
    if (m.over && !match.over) {
        match.over = true;
        match.confirmed = confirmed;
    }
    return Heard::taken;
}

std::optional<WatchAck> WatchFeed::ackDue() {
    if (!ackDue_ || matches_.empty())
        return std::nullopt;
    ackDue_ = false;
    const WatchedMatch& match = matches_.back();
    return WatchAck{static_cast<std::uint16_t>(match.number),
                    static_cast<std::uint32_t>(match.frames.size())};
}

} // namespace quorvane::net
