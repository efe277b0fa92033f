/*
 * Records timer switches, frames and banners as named strings in order, keeps each timer's on or
 * off state, and hands the log over on take.
 */
#include "tests/support/recording_ports.h"

namespace quorvane::test {

const char* timerName(TimerId timer) {
    switch (timer) {
    case TimerId::gameTick:
        return "gameTick";
    case TimerId::roundClock:
        return "roundClock";
    case TimerId::startup:
        return "startup";
    }
    // Reached only for a value outside the three named timers.
    return "?";
}

void RecordingPorts::switchTimer(TimerId timer, bool on) {
    timersOn[static_cast<int>(timer)] = on;
    calls.push_back(std::string(on ? "on " : "off ") + timerName(timer));
    // The schedule hears the switch after it is logged, so any call it makes lands after this one.
    if (onSwitch)
        onSwitch(timer, on);
}

void RecordingPorts::composeFrame() {
    ++frames;
    if (recordFrames)
        calls.emplace_back("composeFrame");
}

void RecordingPorts::drawRoundBanner(Banner banner) {
    calls.push_back("banner" + std::to_string(static_cast<int>(banner)));
}

std::vector<std::string> RecordingPorts::take() {
    std::vector<std::string> taken;
    // Swapping hands the log over and leaves calls empty.
    taken.swap(calls);
    return taken;
}

} // namespace quorvane::test
