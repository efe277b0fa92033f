/*
 * Reads argv from left to right into Options and stops at the first failure with a one-line
 * message in error. Each option name is checked first, then that it has a value, then that the
 * value parses and lies within its bounded range. Only --list and --help take no value, and --help
 * returns at once, which skips every later check. After the loop the code requires both sides, the
 * seed, and rounds or show to have been seen; a repeated option simply overwrites the earlier
 * value.
 */
#include "tools/arena/options.h"

#include "text/shown_text.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace quorvane::arena {

namespace {

// A whole decimal number from low to high, all of the text; false for anything else,
// including a number too large for the type.
template <class T> bool wholeNumber(std::string_view text, T low, T high, T& out) {
    // from_chars accepts no leading '+' or spaces, and no sign at all for unsigned types, and it
    // reports overflow as an error code, so both "-1" and "99999999999999999999" fail as a seed;
    // out is left untouched on any failure.
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check rejects trailing text: "12x" parses as 12 but stops before the x.
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return false;
    out = value;
    return true;
}

// For example, range(1, 64) gives "a whole number from 1 to 64".
template <class T> std::string range(T low, T high) {
    return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

} // namespace

bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
    bool haveSide[2] = {false, false};
    bool haveSeed = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--list") {
            options.list = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return true;
        }
        // The name is checked before the value, so an unknown last argument is reported as unknown
        // rather than as lacking a value.
        const bool known = arg == "--p1" || arg == "--p2" || arg == "--rounds" || arg == "--seed" ||
                           arg == "--show" || arg == "--ticks" || arg == "--jobs";
        if (!known) {
            error = "unknown option " + shownText(arg, 40);
            return false;
        }
        if (i + 1 >= argc) {
            error = std::string(arg) + " needs a value";
            return false;
        }
        // Consumes the value, so the loop resumes after it.
        const std::string_view value = argv[++i];
        std::string wanted;
        if (arg == "--p1" || arg == "--p2") {
            const int k = arg == "--p1" ? 0 : 1;
            haveSide[k] = parseSide(value, options.sides[k]);
            if (!haveSide[k])
                wanted = "easy, normal, hard, idle or walker";
        } else if (arg == "--rounds") {
            // The low bound is 1, so rounds stays 0 only when --rounds is absent, and the check
            // after the loop relies on that.
            if (!wholeNumber(value, 1LL, maxRounds, options.rounds))
                wanted = range(1LL, maxRounds);
        } else if (arg == "--seed") {
            haveSeed = wholeNumber(value, std::uint64_t{0}, UINT64_MAX, options.seed);
            if (!haveSeed)
                wanted = range(std::uint64_t{0}, std::uint64_t{UINT64_MAX});
        } else if (arg == "--show") {
            // Any round of a run: a round is dealt from the seed and its number alone.
            if (!wholeNumber(value, 0LL, maxRounds - 1, options.show))
                wanted = range(0LL, maxRounds - 1);
        } else if (arg == "--ticks") {
            if (!wholeNumber(value, 1, maxShowTicks, options.showTicks))
                wanted = range(1, maxShowTicks);
        } else if (arg == "--jobs") {
            if (!wholeNumber(value, 1, maxJobs, options.jobs))
                wanted = range(1, maxJobs);
        }
        if (!wanted.empty()) {
            error = std::string(arg) + " takes " + wanted + ", not " + shownText(value, 40);
            return false;
        }
    }
    if (!haveSide[0] || !haveSide[1]) {
        error = "both sides are needed: --p1 SIDE --p2 SIDE";
        return false;
    }
    if (!haveSeed) {
        error = "--seed is needed";
        return false;
    }
    if (options.rounds == 0 && options.show < 0) {
        error = "--rounds or --show is needed";
        return false;
    }
    return true;
}

} // namespace quorvane::arena
