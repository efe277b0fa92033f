// A virtual pad inside the real game, for the end-to-end runs: loaded with LD_PRELOAD, it
// waits for the game to start SDL's joystick subsystem and then follows the lines written to
// the FIFO named by QUORVANE_TEST_PAD:
//   plug NAME        attach a virtual pad laid out as a game controller
//   button N 0|1     release or press button N (SDL's game controller order)
//   axis N VALUE     move axis N
//   unplug           pull the pad out
// Nothing of it is in the game itself.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace {

SDL_Joystick* pad = nullptr;
SDL_JoystickID padId = -1;

void plug(const char* name) {
    static char kept[256];
    std::snprintf(kept, sizeof kept, "%s", name);
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.name = kept;
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    pad = SDL_JoystickOpen(device);
    padId = SDL_JoystickInstanceID(pad);
}

void unplug() {
    if (!pad)
        return;
    SDL_JoystickClose(pad);
    pad = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == padId)
            SDL_JoystickDetachVirtual(i);
}

void* follow(void*) {
    const char* path = std::getenv("QUORVANE_TEST_PAD");
    while (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0)
        usleep(10000);
    std::FILE* in = std::fopen(path, "r");
    if (!in)
        return nullptr;
    char line[256];
    while (std::fgets(line, sizeof line, in)) {
        line[std::strcspn(line, "\n")] = '\0';
        int n = 0, value = 0;
        if (std::strncmp(line, "plug ", 5) == 0)
            plug(line + 5);
        else if (std::sscanf(line, "button %d %d", &n, &value) == 2 && pad)
            SDL_JoystickSetVirtualButton(pad, n, static_cast<Uint8>(value));
        else if (std::sscanf(line, "axis %d %d", &n, &value) == 2 && pad)
            SDL_JoystickSetVirtualAxis(pad, n, static_cast<Sint16>(value));
        else if (std::strcmp(line, "unplug") == 0)
            unplug();
    }
    std::fclose(in);
    return nullptr;
}

__attribute__((constructor)) void start() {
    if (!std::getenv("QUORVANE_TEST_PAD"))
        return;
    pthread_t thread;
    if (pthread_create(&thread, nullptr, follow, nullptr) == 0)
        pthread_detach(thread);
}

} // namespace
