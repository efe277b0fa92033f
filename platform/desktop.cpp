#include "platform/desktop.h"

#include "platform/child_process.h"
#include "update/page.h"

namespace quorvane::app {

bool openInBrowser(const std::string& url) {
    if (!update::isWebLink(url))
        return false;
    // The desktop's opener, as SDL_OpenURL runs it, but started here so that nothing of the
    // game's but standard input, output and error passes to the browser (child_process.h).
    return startDetached("xdg-open", {"xdg-open", url});
}

} // namespace quorvane::app
