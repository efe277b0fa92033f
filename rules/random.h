// The game's own random source: a Mersenne Twister seeded once from the clock.
#pragma once

#include "rules/rules.h"

#include <chrono>
#include <cstdint>
#include <random>

namespace quorvane {

class SystemRandom final : public RandomSource {
  public:
    // Seeded from the high-resolution clock, so every run deals new arenas.
    SystemRandom()
        : engine_(static_cast<std::uint32_t>(
              std::chrono::high_resolution_clock::now().time_since_epoch().count())) {}
    explicit SystemRandom(std::uint32_t seed) : engine_(seed) {}

    int draw(int n) override {
        if (n <= 1)
            return 0;
        return std::uniform_int_distribution<int>(0, n - 1)(engine_);
    }

  private:
    std::mt19937 engine_;
};

} // namespace quorvane
