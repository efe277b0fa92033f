#include "online_replay.h"

#include "keyboard.h"
#include "online_game.h"

namespace quorvane::net {

namespace {

std::string kindOf(int player, int localPlayer) {
    std::string kind = player == 1 ? "online host" : "online peer";
    if (player == localPlayer)
        kind += " (this machine)";
    return kind;
}

} // namespace

void OnlineReplay::Ports::switchTimer(TimerId timer, bool on) {
    // As OnlineGame's timers: switched on, the clock starts a full new second.
    if (timer == TimerId::gameTick) {
        tickOn = on;
    } else if (timer == TimerId::roundClock) {
        if (on && !clockOn)
            clockMs = 0;
        clockOn = on;
    }
}

OnlineReplay::OnlineReplay(std::uint64_t seed, int localPlayer, ReplaySink& sink,
                           ReplayRecorder::Clock now)
    : random_(seed), recorder_({random_, ports_, ports_, ports_, ports_}, sink, std::move(now)),
      screens_(recorder_.ports()), player1_(kindOf(1, localPlayer)),
      player2_(kindOf(2, localPlayer)) {
    recorder_.attach(screens_);
    screens_.setSource(1, &player1_);
    screens_.setSource(2, &player2_);
    // The match begins as OnlineGame's does: Enter on the menu's first entry.
    screens_.openMenu();
    recorder_.screenKeyDown(vk::enter);
}

void OnlineReplay::catchUp(const RollbackSession& session) {
    while (frames_ < session.confirmedFrame())
        play(session.confirmedInput(frames_, 1), session.confirmedInput(frames_, 2));
}

void OnlineReplay::pressScreenKeys(const FrameInput& input) {
    static constexpr struct {
        std::uint8_t bit;
        std::uint16_t key;
    } order[] = {{screenEscape, vk::escape}, {screenEnter, vk::enter}, {screenF10, vk::f10}};
    for (const auto& k : order) {
        if (screens_.st.screen == Screen::menu)
            return;
        if (input.screenKeys & k.bit)
            recorder_.screenKeyDown(k.key);
    }
}

void OnlineReplay::play(const FrameInput& player1, const FrameInput& player2) {
    ++frames_;
    // On the menu the match is over: nothing changes any more.
    if (screens_.st.screen == Screen::menu)
        return;
    pressScreenKeys(player1);
    pressScreenKeys(player2);
    if (screens_.st.screen == Screen::menu)
        return;
    if (ports_.clockOn) {
        ports_.clockMs += frameMilliseconds;
        if (ports_.clockMs >= 1000) {
            ports_.clockMs -= 1000;
            recorder_.timerFired(TimerId::roundClock);
        }
    }
    if (ports_.tickOn) {
        player1_.next = player1.command;
        player2_.next = player2.command;
        recorder_.timerFired(TimerId::gameTick);
    }
}

} // namespace quorvane::net
