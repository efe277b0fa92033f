// What each side of a connection does with a message that comes before the match starts: the
// one decision, free of any network library, that OnlinePlay makes over ENet and the
// simulated network makes in the tests.
//
// The host answers `welcome` on the reliable channel and starts its match at once; its first
// `inputs` go unreliable on another channel, which keeps no order with the first. So a joiner
// may hear inputs before the welcome: it waits on (the session sends every input the other
// side lacks again with each frame, so none is lost by it). Before its welcome the host
// measures the link with probes (connection_quality.h), which the joiner echoes; the welcome
// carries the input delay the host chose, and both machines play with it.
#pragma once

#include "net/protocol.h"

#include <cstdint>
#include <span>
#include <string>

namespace quorvane::net {

struct HandshakeAnswer {
    enum class Step {
        wait,            // nothing decided yet: go on waiting
        start,           // the match starts (with `seed`)
        versionMismatch, // the versions differ (theirs in theirVersion, theirProtocol)
        hostBusy,        // join: the host has its player already
        bad,             // not an answer this game gives
    };
    Step step = Step::bad;
    std::uint64_t seed = 0;
    int inputDelay = 0; // start: the host's, for both machines
    std::string theirVersion;
    unsigned theirProtocol = 0;
};

// The joiner, waiting for the host's answer to its hello. A probe is `wait`: the joiner
// echoes it (OnlinePlay does) and waits on.
HandshakeAnswer joinerHears(std::span<const std::uint8_t> bytes, const std::string& ourVersion);

// The host, from a candidate that has not said hello yet. `start` on a hello of this game's
// versions (the seed is left to the host).
HandshakeAnswer hostHears(std::span<const std::uint8_t> bytes, const std::string& ourVersion,
                          std::uint8_t ourProtocol);

} // namespace quorvane::net
