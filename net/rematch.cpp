/*
 * Records each machine's first after-match choice, accepts only the peer messages that fit those
 * choices, and derives from both the outcome and the next match, numbered match + 1.
 */
#include "net/rematch.h"

#include <variant>

namespace quorvane::net {

RematchTalk::RematchTalk(bool host, int match, int hostPlays)
    : host_(host), match_(match), hostPlays_(hostPlays == 2 ? 2 : 1) {}

std::optional<RematchAsk> RematchTalk::choose(AfterMatchChoice choice) {
    if (own_)
        return std::nullopt;
    // No number is left for a next match, so the choice becomes the menu.
    if (match_ >= maxMatchNumber)
        choice = AfterMatchChoice::menu; // the series has run out of numbers
    own_ = choice;
    return RematchAsk{static_cast<std::uint16_t>(match_), choice};
}

int RematchTalk::nextHostPlays() const {
    const std::optional<AfterMatchChoice> hostChoice = host_ ? own_ : peer_;
    // The host's choice decides: with hostPlays_ 1, swapSides gives 3 - 1 = 2, and anything else
    // keeps 1.
    return hostChoice == AfterMatchChoice::swapSides ? 3 - hostPlays_ : hostPlays_;
}

bool RematchTalk::heard(const Message& message) {
    if (const auto* ask = std::get_if<RematchAsk>(&message)) {
        if (peer_ || ask->match != match_)
            return false;
        peer_ = ask->choice;
        return true;
    }
    if (const auto* start = std::get_if<RematchStart>(&message)) {
        // Only the host starts, only what both asked for, and only as the host's choice says.
        if (host_ || started_ || !isRematch(own_) || !isRematch(peer_) ||
            start->match != match_ + 1 || start->hostPlays != nextHostPlays())
            return false;
        started_ = *start;
        return true;
    }
    return false;
}

RematchTalk::Outcome RematchTalk::outcome() const {
    if (own_ == AfterMatchChoice::menu)
        return Outcome::toMenu;
    if (peer_ == AfterMatchChoice::menu)
        return own_ ? Outcome::refused : Outcome::peerToMenu;
    if (!isRematch(own_) || !isRematch(peer_))
        return Outcome::undecided;
    // The joiner waits for the host's start; the host needs none.
    return host_ || started_ ? Outcome::rematch : Outcome::undecided;
}

RematchStart RematchTalk::nextMatch(std::uint64_t seed) const {
    // On the joiner the host's start is returned as sent and the seed is ignored.
    if (started_)
        return *started_;
    return RematchStart{static_cast<std::uint16_t>(match_ + 1),
                        static_cast<std::uint8_t>(nextHostPlays()), seed};
}

} // namespace quorvane::net
