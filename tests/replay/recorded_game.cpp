/*
 * Plays a seeded, random match through the screens and the recorder on simulated time. Keys
 * pressed and released at random during battle go to the screens as player controls; Enter,
 * Escape, F10 and menu arrows also go to the recorder. Timers fire only inside wait, which moves
 * the clock from deadline to deadline and passes each due timer to the recorder. The same seed
 * gives the same presses, gaps and pauses, so the same game.
 */
#include "tests/replay/recorded_game.h"

#include <array>
#include <utility>

namespace quorvane::test {

namespace {

// The ten player keys that play draws from: both players' five default bindings, indexed by the 0
// to 9 draw.
constexpr std::array<std::uint16_t, 10> playerKeys = {
    defaultKeys1.up, defaultKeys1.down, defaultKeys1.left, defaultKeys1.right, defaultKeys1.bomb,
    defaultKeys2.up, defaultKeys2.down, defaultKeys2.left, defaultKeys2.right, defaultKeys2.bomb};

// The player and control a key is bound to by default; player 0 when none.
std::pair<int, Control> controlOf(std::uint16_t key) {
    for (int player : {1, 2}) {
        const KeyBindings& k = defaultKeys(player);
        const std::pair<std::uint16_t, Control> table[] = {{k.up, Control::up},
                                                           {k.down, Control::down},
                                                           {k.left, Control::left},
                                                           {k.right, Control::right},
                                                           {k.bomb, Control::bomb}};
        for (const auto& [bound, control] : table)
            if (bound == key)
                return {player, control};
    }
    return {0, Control::up};
}

} // namespace

void RecordedGame::press(std::uint16_t key) {
    const auto [player, control] = controlOf(key);
    if (player != 0) {
        // Any remainder but 0 means keyboard, so about three presses in four come from the
        // keyboard. The draw also advances keys, so changing it shifts every later random choice.
        const InputSource source = keys() % 4 ? InputSource::keyboard : InputSource::pad;
        pressedOn[key] = source;
        screens.controlDown(player, control, source);
    }
    // Arrow keys reach the recorder only on the menu, where they pick an entry; in battle they act
    // only through their player binding.
    const bool menuChoice = st().screen == Screen::menu && (key == vk::up || key == vk::down);
    if (key == vk::enter || key == vk::escape || key == vk::f10 || menuChoice)
        recorder.screenKeyDown(key);
}

void RecordedGame::release(std::uint16_t key) {
    const auto [player, control] = controlOf(key);
    if (player != 0) {
        // Let go where it was pressed; a key not pressed, on either.
        const auto pressed = pressedOn.find(key);
        // The source saved at the press is used, so the release reaches the same input. A key
        // never pressed draws a source the way press does.
        const InputSource source = pressed != pressedOn.end() ? pressed->second
                                   : keys() % 4               ? InputSource::keyboard
                                                              : InputSource::pad;
        if (pressed != pressedOn.end())
            pressedOn.erase(pressed);
        screens.controlUp(player, control, source);
    }
}

// keys gets its own seed derived from seed, so its draws follow their own sequence, apart from
// random's.
RecordedGame::RecordedGame(unsigned seed) : random(seed), keys(seed * 7919u + 1) {
    timers.setInterval(TimerId::gameTick, std::chrono::milliseconds(35));
    timers.setInterval(TimerId::roundClock, std::chrono::milliseconds(1000));
    timers.setInterval(TimerId::startup, std::chrono::milliseconds(30));
    window.onSwitch = [this](TimerId timer, bool on) { timers.setEnabled(timer, on); };
    recorder.attach(screens);
    screens.openMenu();
}

void RecordedGame::wait(std::chrono::milliseconds span) {
    const TimerSchedule::time_point end = now + span;
    for (;;) {
        const auto next = timers.nextDeadline();
        // Deadlines past end stay pending for the next wait.
        if (!next || *next > end)
            break;
        // now moves to each deadline before its timers are dispatched, so timers fire in time
        // order.
        now = *next;
        timers.dispatchDue([this](TimerId timer) { recorder.timerFired(timer); });
    }
    now = end;
}

void RecordedGame::play(std::chrono::milliseconds span) {
    const TimerSchedule::time_point end = now + span;
    std::uniform_int_distribution<int> pause(1, 240), key(0, 9), gap(5, 250);
    while (now < end && st().screen == Screen::battle) {
        const std::uint16_t k = playerKeys[static_cast<std::size_t>(key(keys))];
        if (keys() % 2)
            press(k);
        else
            release(k);
        // A 1 in 240 chance per key: Escape pauses, keys change during the pause, and Enter
        // resumes.
        if (pause(keys) == 1) {
            press(vk::escape);
            wait(std::chrono::milliseconds(gap(keys)));
            release(playerKeys[static_cast<std::size_t>(key(keys))]);
            press(playerKeys[static_cast<std::size_t>(key(keys))]);
            press(vk::enter);
        }
        wait(std::chrono::milliseconds(gap(keys)));
    }
}

void RecordedGame::playToTheEnd() {
    while (st().wins1 < 5 && st().wins2 < 5) {
        play(std::chrono::minutes(6));
        wait(std::chrono::milliseconds(700));
        // A round-over screen with neither player at five wins needs Enter to begin the next
        // round.
        if (st().screen == Screen::roundOver && st().wins1 < 5 && st().wins2 < 5)
            press(vk::enter);
    }
}

} // namespace quorvane::test
