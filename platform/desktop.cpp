#include "desktop.h"

#include "child_process.h"

#include <SDL.h>

namespace quorvane::app {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// A message box needs the video subsystem and a display behind it.
bool canShowBoxes() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

} // namespace

bool isWebAddress(std::string_view url) {
    std::size_t rest = 0;
    if (startsWithNoCase(url, "http://"))
        rest = 7;
    else if (startsWithNoCase(url, "https://"))
        rest = 8;
    else
        return false;
    if (url.size() == rest || url[rest] == '/')
        return false; // no host
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F)
            return false;
    return true;
}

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
    if (!isWebAddress(url))
        return false;
    // The desktop's opener, as SDL_OpenURL runs it, but started here so that nothing of the
    // game's but standard input, output and error passes to the browser (child_process.h).
    return startDetached("xdg-open", {"xdg-open", url});
}

} // namespace quorvane::app
