/*
 * Turns SDL game controller events into the players' controls and menu keys for a PadListener.
 * handle routes arrivals and removals to added and removed, which keep pads_ in connection order
 * and give each pad a player through assign. button and axis record what the d-pad, bomb buttons
 * and left stick hold in a pad's buttons and stick arrays, and update tells the listener only the
 * changes in their union. Screen keys go to the listener directly on a press, apart from the
 * controls. A pad with player 0 ignores all input until removed frees a player or fix hands the
 * players out again.
 */
#include "platform/gamepads.h"

#include <algorithm>

namespace quorvane::app {

namespace {

// Position of a control in a pad's buttons, stick and held arrays.
constexpr int index(Control control) {
    return static_cast<int>(control);
}

// Equal length and equal characters ignoring ASCII case, so a name or GUID from the settings
// matches whatever case SDL reports.
bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

Gamepads::Gamepads(PadListener& listener, std::array<std::string, 2> fixed,
                   std::function<void(const PadNews&)> note)
    : listener_(listener), fixed_(std::move(fixed)), note_(std::move(note)) {}

// Each controller still open is closed; the subsystem is quit only when open started it, which
// balances its one SDL_InitSubSystem.
Gamepads::~Gamepads() {
    for (Pad& pad : pads_)
        SDL_GameControllerClose(pad.controller);
    pads_.clear();
    if (opened_)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Gamepads::open(std::string& error) {
    // A second call does nothing, so the subsystem is started at most once per object and quit at
    // most once.
    if (opened_)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        error = SDL_GetError();
        return false;
    }
    opened_ = true;
    return true;
}

bool Gamepads::handle(const SDL_Event& event) {
    // For an added device SDL gives a device index, for every other controller event a joystick
    // instance id, and each is passed on as such. Controller events are claimed even for a pad not
    // in pads_.
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        added(event.cdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        removed(event.cdevice.which);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        button(event.cbutton.which, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        axis(event.caxis.which, event.caxis.axis, event.caxis.value);
        return true;
    default:
        return false;
    }
}

int Gamepads::playerOf(SDL_JoystickID id) const {
    for (const Pad& pad : pads_)
        if (pad.id == id)
            return pad.player;
    // 0 also for an id that no pad here has.
    return 0;
}

// The pointer points into pads_ and is good only until the vector next grows or shrinks.
Gamepads::Pad* Gamepads::find(SDL_JoystickID id) {
    for (Pad& pad : pads_)
        if (pad.id == id)
            return &pad;
    return nullptr;
}

bool Gamepads::matches(const Pad& pad, int player) const {
    // player is 1 or 2, and assign checks that this player's entry is not empty, so an empty entry
    // is never compared here.
    const std::string& wanted = fixed_[player - 1];
    return sameText(wanted, pad.guid) || sameText(wanted, pad.name);
}

std::vector<std::string> Gamepads::names() const {
    std::vector<std::string> result;
    result.reserve(pads_.size());
    for (const Pad& pad : pads_)
        result.push_back(pad.name);
    return result;
}

void Gamepads::releaseAll(Pad& pad) {
    // Releases go only for controls the listener was told are held; a waiting pad never told it
    // anything.
    if (pad.player != 0)
        for (Control control : allControls)
            if (pad.held[index(control)])
                listener_.padControl(pad.player, control, false);
    // All three arrays are cleared so the pad starts with nothing held and a later press counts as
    // new.
    pad.buttons = {};
    pad.stick = {};
    pad.held = {};
}

void Gamepads::fix(std::array<std::string, 2> fixed) {
    fixed_ = std::move(fixed);
    // Nothing stays held for a player a pad no longer plays for.
    std::vector<int> before;
    // before[i] keeps pad i's old player, matched by position, since pads_ is not reordered here.
    before.reserve(pads_.size());
    for (Pad& pad : pads_) {
        releaseAll(pad);
        before.push_back(pad.player);
        pad.player = 0;
    }
    // Every pad is freed before any is reassigned, so an early pad can take a player a later one
    // had. Pads A then B on players 1 and 2, with player 1 now fixed to B's name: A fails player
    // 1's match and, player 1 being fixed, can only take 2; B then matches 1. Both changed, so
    // both are noted.
    for (Pad& pad : pads_)
        assign(pad, false);
    if (!note_)
        return;
    for (std::size_t i = 0; i < pads_.size(); ++i) {
        const Pad& pad = pads_[i];
        // Only a changed player is news; a pad that keeps its player, or keeps waiting, is silent.
        if (pad.player != before[i])
            note_(PadNews{pad.player ? PadNews::Kind::plays : PadNews::Kind::waits, pad.name,
                          pad.guid, pad.player});
    }
}

void Gamepads::assign(Pad& pad, bool tell) {
    // Whether some pad already plays for the player; the pad being assigned still has player 0, so
    // it never counts itself.
    const auto taken = [this](int player) {
        return std::any_of(pads_.begin(), pads_.end(),
                           [player](const Pad& p) { return p.player == player; });
    };
    // A player the settings fixed a pad to waits for that pad; the others take pads in the
    // order they connect.
    for (int player = 1; player <= 2 && pad.player == 0; ++player)
        if (!fixed_[player - 1].empty() && !taken(player) && matches(pad, player))
            pad.player = player;
    // Second pass: players with no fixed pad go to any pad, lowest first. A pad that matches no
    // fixed player, while the free players are all fixed, stays at 0 and waits.
    for (int player = 1; player <= 2 && pad.player == 0; ++player)
        if (fixed_[player - 1].empty() && !taken(player))
            pad.player = player;
    // A pad left waiting is told too, with Kind::waits and player 0.
    if (note_ && tell)
        note_(PadNews{pad.player ? PadNews::Kind::plays : PadNews::Kind::waits, pad.name, pad.guid,
                      pad.player});
}

void Gamepads::added(int deviceIndex) {
    // SDL tells of the pads already plugged in at start, and may tell of one twice.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // Duplicates are caught by instance id, which stays the same for one connection, not by device
    // index.
    if (find(id))
        return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    // A pad SDL cannot open is left out without news and is not tried again.
    if (!controller)
        return;
    Pad pad;
    pad.controller = controller;
    pad.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    const char* name = SDL_GameControllerName(controller);
    pad.name = name ? name : "";
    // Room for SDL's GUID string and its terminating null.
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(SDL_GameControllerGetJoystick(controller)), guid,
                              sizeof guid);
    pad.guid = guid;
    pads_.push_back(std::move(pad));
    // back() is taken after push_back, so the reference stays good through assign.
    assign(pads_.back());
}

void Gamepads::removed(SDL_JoystickID id) {
    const auto it =
        std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
    if (it == pads_.end())
        return;
    // Moved out and erased first, so taken() in the reassignment below no longer sees its player,
    // and a listener called below already finds pads_ without it.
    Pad pad = std::move(*it);
    pads_.erase(it);
    // Everything it held is let go before anything else happens.
    if (pad.player != 0) {
        for (Control control : allControls)
            if (pad.held[index(control)])
                listener_.padControl(pad.player, control, false);
    }
    SDL_GameControllerClose(pad.controller);
    if (note_)
        note_(PadNews{PadNews::Kind::unplugged, pad.name, pad.guid, pad.player});
    if (pad.player == 0)
        return;
    listener_.padUnplugged(pad.player);
    // A pad that waited takes the free player, in the order they connected.
    for (Pad& waiting : pads_) {
        if (waiting.player == 0) {
            assign(waiting);
            if (waiting.player != 0) {
                update(waiting); // what it holds already counts
                break;
            }
        }
    }
}

void Gamepads::button(SDL_JoystickID id, Uint8 button, bool down) {
    Pad* pad = find(id);
    // A waiting pad's buttons are ignored entirely, screen keys included.
    if (!pad || pad->player == 0)
        return;
    // Records the button for its control, then lets update report the change.
    const auto set = [&](Control control) {
        pad->buttons[index(control)] = down;
        update(*pad);
    };
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        // The screen key goes on a press only, before the walking control; a release sends none.
        if (down)
            listener_.padScreenKey(vk::up);
        set(Control::up);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        if (down)
            listener_.padScreenKey(vk::down);
        set(Control::down);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        if (down)
            listener_.padScreenKey(vk::left);
        set(Control::left);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        if (down)
            listener_.padScreenKey(vk::right);
        set(Control::right);
        break;
    case SDL_CONTROLLER_BUTTON_A:
    case SDL_CONTROLLER_BUTTON_B: {
        // Either bomb button holds the bomb.
        const bool other =
            SDL_GameControllerGetButton(pad->controller, button == SDL_CONTROLLER_BUTTON_A
                                                             ? SDL_CONTROLLER_BUTTON_B
                                                             : SDL_CONTROLLER_BUTTON_A) != 0;
        pad->buttons[index(Control::bomb)] = down || other;
        update(*pad);
        break;
    }
    // Start and Back only send screen keys; they hold no control.
    case SDL_CONTROLLER_BUTTON_START:
        if (down)
            listener_.padScreenKey(vk::enter);
        break;
    case SDL_CONTROLLER_BUTTON_BACK:
        if (down)
            listener_.padScreenKey(vk::escape);
        break;
    default:
        break;
    }
}

// The bomb has no screen key and gives 0; axis asks only for directions.
std::uint16_t Gamepads::screenKeyOf(Control control) {
    switch (control) {
    case Control::up:
        return vk::up;
    case Control::down:
        return vk::down;
    case Control::left:
        return vk::left;
    case Control::right:
        return vk::right;
    case Control::bomb:
        break;
    }
    return 0;
}

void Gamepads::axis(SDL_JoystickID id, Uint8 axis, Sint16 value) {
    Pad* pad = find(id);
    if (!pad || pad->player == 0)
        return;
    // Only the left stick's two axes walk; any other axis is dropped.
    if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY)
        return;
    const bool horizontal = axis == SDL_CONTROLLER_AXIS_LEFTX;
    const Control negative = horizontal ? Control::left : Control::up;
    const Control positive = horizontal ? Control::right : Control::down;
    // Past the dead zone a direction is pressed; it is let go only well inside it.
    const auto hold = [&](Control control, bool beyond, bool within) {
        bool& held = pad->stick[index(control)];
        if (!held && beyond) {
            held = true;
            listener_.padScreenKey(screenKeyOf(control));
        } else if (held && within) {
            held = false;
        }
    };
    // Both directions of the axis are judged on every event, so a swing from -9000 to 9000 in one
    // event lets go of left and holds right.
    hold(negative, value <= -stickPress, value > -stickRelease);
    hold(positive, value >= stickPress, value < stickRelease);
    update(*pad);
}

void Gamepads::update(Pad& pad) {
    // A control is held while the d-pad (or a button) or the stick holds it; only changes go
    // to the game, releases first (a stick swung across never holds both ways at once).
    for (const bool press : {false, true}) {
        for (Control control : allControls) {
            const int i = index(control);
            const bool now = pad.buttons[i] || pad.stick[i];
            if (now != pad.held[i] && now == press) {
                pad.held[i] = now;
                listener_.padControl(pad.player, control, now);
            }
        }
    }
}

} // namespace quorvane::app
