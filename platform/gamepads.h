// Gamepads on SDL's GameController API, plugged in and out while the game runs.
//
// Pads play for player 1, then player 2, in the order they connect; the settings may fix a
// pad (by its name or GUID) to a player, who then waits for that pad. A pad beyond two waits
// for a player to be free. On a playing pad:
//   - the d-pad and the left stick walk (the stick past a dead zone of 8000 of 32767, let go
//     below 6000, so that it does not chatter at the edge); on the menu the d-pad's and the
//     stick's up and down also choose, as the arrows do;
//   - the south (A) and east (B) buttons place a bomb;
//   - Start is Enter (start, resume, next round, take the menu's entry), Back is Esc (pause,
//     leave the help).
// A pad pulled out releases everything it held, then says so (the window pauses a battle).
#pragma once

#include "game/keyboard.h"
#include "platform/pad_listener.h"

#include <SDL.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace quorvane::app {

constexpr Sint16 stickPress = 8000;
constexpr Sint16 stickRelease = 6000;

class Gamepads {
  public:
    // fixed: the pad fixed to each player, by name or GUID (empty: any). note: where the
    // news of a pad plugged in or out goes.
    Gamepads(PadListener& listener, std::array<std::string, 2> fixed,
             std::function<void(const PadNews&)> note = {});
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Starts SDL's game controller subsystem: the pads plugged in already come as events.
    // False with SDL's reason when it cannot.
    bool open(std::string& error);
    // Handles a pad's event; false for any other event.
    bool handle(const SDL_Event& event);

    // The player a pad plays for (0: it waits), by its joystick instance id.
    int playerOf(SDL_JoystickID pad) const;
    // The names of the pads connected now, in the order they connected.
    std::vector<std::string> names() const;
    // Fixes the pads to the players anew (as the constructor's `fixed`), at once: every
    // control a pad holds is released, then the pads are given to the players again as if
    // plugged in anew in the order they connected, holding nothing. The news is told, as at
    // a plug-in, only of the pads whose player changed.
    void fix(std::array<std::string, 2> fixed);

  private:
    struct Pad {
        SDL_GameController* controller = nullptr;
        SDL_JoystickID id = -1;
        std::string name;
        std::string guid;
        int player = 0;
        // What holds each control: the d-pad or a button, and the stick.
        std::array<bool, controlCount> buttons{};
        std::array<bool, controlCount> stick{};
        std::array<bool, controlCount> held{};
    };

    void added(int deviceIndex);
    void removed(SDL_JoystickID id);
    void button(SDL_JoystickID id, Uint8 button, bool down);
    void axis(SDL_JoystickID id, Uint8 axis, Sint16 value);
    void update(Pad& pad);
    static std::uint16_t screenKeyOf(Control control);
    // Gives the pad a free player (or none); the news told when `tell`.
    void assign(Pad& pad, bool tell = true);
    void releaseAll(Pad& pad);
    bool matches(const Pad& pad, int player) const;
    Pad* find(SDL_JoystickID id);

    PadListener& listener_;
    std::array<std::string, 2> fixed_;
    std::function<void(const PadNews&)> note_;
    std::vector<Pad> pads_; // in the order they connected
    bool opened_ = false;
};

} // namespace quorvane::app
