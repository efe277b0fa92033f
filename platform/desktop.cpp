#include "desktop.h"

#include "child_process.h"
#include "update/page.h"

#include <SDL.h>

namespace quorvane::app {

namespace {

// A message box needs the video subsystem and a display behind it.
bool canShowBoxes() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

} // namespace

SdlDesktop::SdlDesktop(SDL_Window* parent) : parent_(parent) {}

bool SdlDesktop::askYesNo(const std::string& caption, const std::string& text) {
    if (!canShowBoxes())
        return false;
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
    };
    const SDL_MessageBoxData box = {
        SDL_MESSAGEBOX_INFORMATION,
        parent_,
        caption.c_str(),
        text.c_str(),
        static_cast<int>(SDL_arraysize(buttons)),
        buttons,
        nullptr,
    };
    int answer = 0;
    if (SDL_ShowMessageBox(&box, &answer) != 0)
        return false;
    return answer == 1;
}

bool SdlDesktop::openUrl(const std::string& url) {
    if (!update::isWebLink(url))
        return false;
    // The desktop's opener, as SDL_OpenURL runs it, but started here so that nothing of the
    // game's but standard input, output and error passes to the browser (child_process.h).
    return startDetached("xdg-open", {"xdg-open", url});
}

} // namespace quorvane::app
