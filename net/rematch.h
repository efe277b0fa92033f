// What the two machines say to each other after a won match, free of any network library:
// the one set of decisions that OnlinePlay makes over ENet and the tests make without it.
//
// Each player chooses once: a rematch with the sides kept, one with them swapped, or the menu;
// the choice goes to the other machine (`rematchAsk`, reliable). A rematch starts when both
// asked for one. When they asked differently (one kept, one swapped), the host's choice wins;
// each panel shows what the other player asked for meanwhile. The host starts the next match
// at once and tells the joiner (`rematchStart`: the next match's number, which player the
// host is, the seed), on the same connection: no new handshake. A choice of the menu ends it
// for both: the other machine is told the rematch was refused (it had asked for one) or that
// the other player went back to the menu (it had not chosen yet).
//
// A choice may come before this machine has seen the match end (the other confirmed it
// first): it is kept. Anything else is refused as a peer misbehaving: a question about
// another match, a second question, a start sent to the host, a start nobody asked for or not
// the one the host's own choice gives.
#pragma once

#include "net/protocol.h"

#include <optional>

namespace quorvane::net {

class RematchTalk {
  public:
    // `match`: the number of the match being played (1 for the first); `hostPlays`: the player
    // the host is in it.
    RematchTalk(bool host, int match, int hostPlays);

    // This machine's player chooses. The first choice counts: the question to send, or
    // nothing when a choice was made already.
    std::optional<RematchAsk> choose(AfterMatchChoice choice);
    // A rematch message from the other machine; false when no game of ours would send it now.
    bool heard(const Message& message);

    enum class Outcome {
        undecided, // waiting for a player's choice (or, joining, the host's start)
        rematch,   // the next match starts: nextMatch()
        toMenu,    // this machine's player chose the menu
        refused,   // this machine's player asked for a rematch, the other chose the menu
        peerToMenu // the other chose the menu before this one chose
    };
    Outcome outcome() const;
    // Once the outcome is a rematch: the next match (on the host, with the seed given).
    RematchStart nextMatch(std::uint64_t seed) const;

    std::optional<AfterMatchChoice> ownChoice() const { return own_; }
    std::optional<AfterMatchChoice> peerChoice() const { return peer_; }
    int match() const { return match_; }

  private:
    static bool isRematch(std::optional<AfterMatchChoice> c) {
        return c && *c != AfterMatchChoice::menu;
    }
    // The player the host is in the next match, by the host's choice.
    int nextHostPlays() const;

    bool host_;
    int match_;
    int hostPlays_;
    std::optional<AfterMatchChoice> own_;
    std::optional<AfterMatchChoice> peer_;
    std::optional<RematchStart> started_; // joiner: the host's start
};

} // namespace quorvane::net
