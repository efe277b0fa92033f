// quorvane-arena's command line: every option checked, every number bounded, before any
// round is played or any memory is taken for the results.
#pragma once

#include "tools/arena/harness.h"

#include <cstdint>
#include <string>

namespace quorvane::arena {

// The most rounds one run plays: a result is kept per round (under 100 bytes, so at most
// about 100 MB), and a million rounds of the computer players already take hours.
constexpr long long maxRounds = 1'000'000;
constexpr int maxJobs = 64;
// The most ticks --show prints: more than the longest round has (5:00 in 35-ms ticks is 8600).
constexpr int maxShowTicks = 100'000;

struct Options {
    Side sides[2];
    std::uint64_t seed = 0;
    long long rounds = 0; // 0: not given
    int jobs = 1;
    long long show = -1; // the round --show plays, -1: none
    int showTicks = 40;
    bool list = false;
    bool help = false;
};

// Reads the command line (argv[0] is the program). False with a one-line message when an
// option is unknown, lacks its value, or its value is not what it takes; a side, --seed and
// either --rounds or --show must be given.
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error);

} // namespace quorvane::arena
