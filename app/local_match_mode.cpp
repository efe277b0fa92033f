#include "app/local_match_mode.h"

#include <chrono>
#include <optional>

namespace quorvane::app {

namespace {

// The computer player's level of the same name.
ai::Level aiLevel(settings::ComputerLevel level) {
    ai::Level named = ai::Level::normal;
    ai::parseLevel(settings::computerLevelName(level), named);
    return named;
}

} // namespace

LocalMatchMode::LocalMatchMode(ModeHost& host)
    : host_(host), replayFiles_(replayFolder(), host.err(), host.settings().replaysKeep),
      recorder_({random_, host.sound(), host.timerSwitches(), host.drawing(), *this}, replayFiles_),
      update_(host.settings().updateCheck,
              UpdatePrompt::Hooks{
                  [&host](std::function<void()> work) { host.post(std::move(work)); },
                  [this] { return screens_.st.screen != Screen::battle && host_.running(); },
                  [&host](const char* what) { host.mark(what); }, ownExecutable,
                  [&host](std::string text) { host.notify(std::move(text)); },
                  [&host]() -> const Words& { return host.words(); }}) {
    recorder_.attach(screens_);
    replayFiles_.onFailure([&host] { host.notify(host.words()(Word::noticeReplayNotWritten)); });
    // The menu screen with entry 1 selected.
    screens_.openMenu();
}

void LocalMatchMode::begin() {
    showOpponent();
}

void LocalMatchMode::started() {
    // The window's first activation, now that it shows: it starts the update check, in the
    // next pass of the loop.
    host_.post([this] { screens_.windowActivated(); });
}

void LocalMatchMode::key(const KeyInput& input) {
    if (!input.down) {
        if (input.control)
            screens_.controlUp(controlledPlayer(input.control->player), input.control->control,
                               InputSource::keyboard);
        return;
    }
    // While the update check's question is open the window takes no keys, as under a modal
    // box. (Releases still go through: a key let go meanwhile must not stay held.)
    if (update_.open())
        return;
    if (host_.windowKey(input))
        return;
    // Held keys repeat as further presses, which the screens want.
    if (input.control)
        screens_.controlDown(controlledPlayer(input.control->player), input.control->control,
                             InputSource::keyboard);
    if (input.screenKey != 0) {
        const bool sideways = input.screenKey == vk::left || input.screenKey == vk::right;
        if (!(sideways && input.repeat)) // a held arrow does not flip the choice back and forth
            screenKey(input.screenKey);
    }
    update_.askWhenFree(); // the key may have left the battle
}

int LocalMatchMode::controlledPlayer(int player) const {
    // Against the computer, both key sets and every pad play player 1.
    return host_.settings().computerPlays ? 1 : player;
}

void LocalMatchMode::screenKey(std::uint16_t code) {
    const MatchState& st = screens_.st;
    // Left and Right on the menu's first entry: two players or the computer. The mode's own
    // choice: the screens and the replay never see these keys.
    if (st.screen == Screen::menu && st.menuItem == 1 && (code == vk::left || code == vk::right)) {
        toggleOpponent();
        return;
    }
    if (st.screen == Screen::menu && st.menuItem == 1 && code == vk::enter) {
        // A match begins: player 2 is a fresh computer player (its replay names it), or the
        // keys'.
        computer_.reset();
        const settings::Settings& settings = host_.settings();
        if (settings.computerPlays) {
            const auto seed = static_cast<std::uint64_t>(
                std::chrono::steady_clock::now().time_since_epoch().count());
            computer_ = std::make_unique<ComputerSource>(2, aiLevel(settings.computerLevel), seed);
        }
        screens_.setSource(2, computer_.get());
    }
    // The keys the screens act on go through the recorder, so that a replay holds them;
    // the players' controls are written by the recorder as they are held at each tick.
    const bool menuChoice = st.screen == Screen::menu && (code == vk::up || code == vk::down);
    if (code == vk::enter || code == vk::escape || code == vk::f10 || menuChoice)
        recorder_.screenKeyDown(code);
}

void LocalMatchMode::toggleOpponent() {
    settings::Settings& settings = host_.settings();
    settings.computerPlays = !settings.computerPlays;
    showOpponent();
    host_.drawing().drawMenuOrHelp();
    host_.settingsWriter().saveComputerPlays(settings.computerPlays);
}

void LocalMatchMode::showOpponent() {
    const settings::Settings& settings = host_.settings();
    host_.painter().showOpponent(settings.computerPlays ? std::optional<int>(static_cast<int>(
                                                              aiLevel(settings.computerLevel)))
                                                        : std::nullopt);
}

void LocalMatchMode::pauseAsWithEscape() {
    // As Esc in a battle, and written as Esc in its replay.
    if (screens_.st.screen == Screen::battle)
        recorder_.screenKeyDown(vk::escape);
}

void LocalMatchMode::focusLost() {
    // Nobody plays a battle in a window they cannot see: it pauses, as with Esc.
    pauseAsWithEscape();
    update_.askWhenFree();
}

void LocalMatchMode::timerFired(TimerId timer) {
    recorder_.timerFired(timer);
    update_.askWhenFree(); // the round result leaves the battle
}

void LocalMatchMode::padScreenKey(std::uint16_t key) {
    if (update_.open())
        return; // as for the keyboard: nothing while the question is open
    screenKey(key);
    update_.askWhenFree();
}

void LocalMatchMode::padControl(int player, Control control, bool down) {
    if (!down)
        screens_.controlUp(controlledPlayer(player), control, InputSource::pad);
    else if (!update_.open())
        screens_.controlDown(controlledPlayer(player), control, InputSource::pad);
}

void LocalMatchMode::padUnplugged(int) {
    // The player can no longer move: the battle waits for them, as with Esc.
    pauseAsWithEscape();
    update_.askWhenFree();
}

int LocalMatchMode::finish() {
    // A match being played ends its replay here; a request in flight or a box still open
    // must not hold up the end.
    recorder_.finish();
    update_.stop();
    return 0;
}

} // namespace quorvane::app
