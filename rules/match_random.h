// The match's own random source, defined exactly so that two machines (or a re-simulation of
// the same ticks) draw the same numbers from the same seed.
//
// The engine is xoshiro128** (Blackman and Vigna): four 32-bit words of state, one 32-bit
// output per step. A 64-bit seed is spread over the state by two steps of splitmix64; the
// first output fills words 0 and 1 (low half first), the second words 2 and 3.
//
// draw(n) for n >= 2 is Lemire's multiply-and-reject draw: x = next(), m = x * n in 64
// bits; while the low 32 bits of m are below (2^32 - n) mod n, draw again; the result is the
// high 32 bits of m. Every value from 0 to n - 1 is equally likely, and the number of steps
// taken depends only on the state. draw(n) for n <= 1 is 0 and takes no step.
//
// The whole state is the small value `State`: saving it with the match state and restoring
// it makes the next draws repeat.
#pragma once

#include "rules/rules.h"

#include <array>
#include <cstdint>

namespace quorvane {

class MatchRandom final : public RandomSource {
  public:
    struct State {
        std::array<std::uint32_t, 4> words;
        bool operator==(const State&) const = default;
    };

    explicit MatchRandom(std::uint64_t seed) : state_(seeded(seed)) {}

    // The state a seed gives.
    static State seeded(std::uint64_t seed);

    // One step of the engine: the next 32-bit output.
    std::uint32_t next();
    int draw(int n) override;

    const State& state() const { return state_; }
    void restore(const State& state) { state_ = state; }

  private:
    State state_;
};

} // namespace quorvane
