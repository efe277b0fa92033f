/*
 * Implements the match's random engine: seeded spreads a seed over the four words, next advances
 * them one step, and draw turns steps into values below n. The same State therefore gives the same
 * draws.
 */
#include "rules/match_random.h"

namespace quorvane {

namespace {

// Moves x on by the constant before mixing, so the two calls in seeded mix two successive values.
std::uint64_t splitMix64(std::uint64_t& x) {
    x += 0x9E3779B97F4A7C15u;
    std::uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

// Called only with 7 and 11, so both shifts stay under 32.
constexpr std::uint32_t rotl(std::uint32_t v, int k) {
    return (v << k) | (v >> (32 - k));
}

} // namespace

MatchRandom::State MatchRandom::seeded(std::uint64_t seed) {
    const std::uint64_t a = splitMix64(seed);
    const std::uint64_t b = splitMix64(seed);
    // splitmix64 never gives the same output twice in a row, so the state is never all zero.
    return State{{static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(a >> 32),
                  static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(b >> 32)}};
}

std::uint32_t MatchRandom::next() {
    auto& s = state_.words;
    // The output is taken from s[1] before any word is changed.
    const std::uint32_t result = rotl(s[1] * 5u, 7) * 9u;
    const std::uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 11);
    return result;
}

int MatchRandom::draw(int n) {
    if (n <= 1)
        return 0;
    const auto bound = static_cast<std::uint32_t>(n);
    std::uint64_t m = static_cast<std::uint64_t>(next()) * bound;
    auto low = static_cast<std::uint32_t>(m);
    // The threshold is always below bound, so a low half at or above bound needs no division.
    if (low < bound) {
        // For n = 3, 2^32 mod 3 is 1, so only a low half of 0 is drawn again.
        const std::uint32_t threshold = (0u - bound) % bound; // (2^32 - n) mod n
        while (low < threshold) {
            m = static_cast<std::uint64_t>(next()) * bound;
            low = static_cast<std::uint32_t>(m);
        }
    }
    // The high half of a 32-bit value times n always lies between 0 and n - 1.
    return static_cast<int>(m >> 32);
}

} // namespace quorvane
