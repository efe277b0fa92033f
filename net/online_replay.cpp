#include "net/online_replay.h"

#include "game/keyboard.h"
#include "net/online_game.h"

namespace quorvane::net {

namespace {

std::string kindOf(int player, int localPlayer) {
    std::string kind = player == 1 ? "online host" : "online peer";
    if (player == localPlayer)
        kind += " (this machine)";
    return kind;
}

} // namespace

OnlineReplay::OnlineReplay(std::uint64_t seed, int localPlayer, ReplaySink& sink,
                           ReplayRecorder::Clock now)
    : random_(seed), recorder_({random_, outputs_, outputs_, outputs_, outputs_}, sink, std::move(now)),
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

void OnlineReplay::play(const FrameInput& player1, const FrameInput& player2) {
    ++frames_;
    struct Steps {
        OnlineReplay& replay;
        bool onMenu() const { return replay.screens_.st.screen == Screen::menu; }
        void screenKey(int, std::uint16_t key) { replay.recorder_.screenKeyDown(key); }
        void clockSecond() { replay.recorder_.timerFired(TimerId::roundClock); }
        void tick(const PlayerCommand& p1, const PlayerCommand& p2) {
            replay.player1_.next = p1;
            replay.player2_.next = p2;
            replay.recorder_.timerFired(TimerId::gameTick);
        }
    } steps{*this};
    playFrame(outputs_.timers, player1, player2, steps);
}

} // namespace quorvane::net
