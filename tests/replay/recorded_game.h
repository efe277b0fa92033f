// A game as the window runs it, with the recorder in between, on a timer schedule whose
// clock the test moves: the tick every 35 ms and the round clock every second, keys at the
// moments the test chooses. The replay goes to a string.
#pragma once

#include "game/screens.h"
#include "app/timers.h"
#include "replay/replay_recorder.h"
#include "rules/random.h"
#include "tests/support/recording_ports.h"

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace quorvane::test {

using app::TimerSchedule;

class StringSink final : public ReplaySink {
  public:
    bool open(std::time_t) override {
        if (refuseOpen)
            return false;
        replays.emplace_back();
        writes.emplace_back();
        isOpen = true;
        return true;
    }
    bool write(std::string_view lines) override {
        if (!isOpen || failWritesAfter == 0)
            return false;
        if (failWritesAfter > 0)
            --failWritesAfter;
        replays.back() += lines;
        writes.back().emplace_back(lines);
        return true;
    }
    void close() override {
        isOpen = false;
        ++closes;
    }

    std::vector<std::string> replays;             // one per match
    std::vector<std::vector<std::string>> writes; // each replay's writes, in order
    bool isOpen = false;
    int closes = 0;
    bool refuseOpen = false;
    int failWritesAfter = -1; // writes that succeed before the rest fail; -1: all succeed
};

// A player to be driven by the computer: random records, a new one now and then.
class RandomSource final : public PlayerSource {
  public:
    explicit RandomSource(unsigned seed) : engine_(seed) {}
    PlayerCommand command(const MatchState&, int) override {
        if (std::uniform_int_distribution<int>(0, 5)(engine_) == 0) {
            const int bits = std::uniform_int_distribution<int>(0, 63)(engine_);
            current_ = PlayerCommand{(bits & 1) != 0, (bits & 2) != 0,  (bits & 4) != 0,
                                     (bits & 8) != 0, (bits & 16) != 0, (bits & 32) != 0};
        }
        return current_;
    }
    std::string_view kind() const override { return "computer"; }

  private:
    std::mt19937 engine_;
    PlayerCommand current_;
};

class RecordedGame {
  public:
    explicit RecordedGame(unsigned seed);

    // A key as the window hands it on: a player's key (by the default keys) as a control
    // straight to the screens (from the keyboard or, at random, the player's pad), the
    // screens' own keys through the recorder.
    void press(std::uint16_t key);
    void release(std::uint16_t key);
    std::map<std::uint16_t, InputSource> pressedOn; // where each key was pressed
    // Lets the time run: every timer event that falls due is fired.
    void wait(std::chrono::milliseconds span);
    // Random play of both players' keys for a while, in a battle: walking, bombs, now and
    // then a pause with keys let go and pressed meanwhile. Stops early when the battle ends.
    void play(std::chrono::milliseconds span);
    // Plays rounds until the match is decided.
    void playToTheEnd();

    MatchState& st() { return screens.st; }

    StringSink sink;
    SystemRandom random;
    RecordingPorts window;
    TimerSchedule::time_point now{};
    TimerSchedule timers{[this] { return now; }};
    ReplayRecorder recorder{
        {random, window, window, window, window}, sink, [] { return std::time_t{1797539073}; }};
    Screens screens{recorder.ports()};
    std::mt19937 keys;
};

} // namespace quorvane::test
