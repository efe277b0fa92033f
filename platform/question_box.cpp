#include "platform/question_box.h"

#include "platform/question_process.h"

#include <SDL.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace quorvane::app {

namespace {

// The descriptor's bytes to its end; nothing when reading fails or there are more than a
// question may hold.
std::optional<std::string> readQuestion(int fd) {
    std::string bytes;
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > maxQuestionBytes)
            return std::nullopt;
    }
}

// This box process, for its children to know it by.
pid_t boxProcess = -1;

// SDL shows its X11 box from a process it forks. The game ties the box process to itself
// (child_process.h); this ties whatever the box process forks to the box process the same
// way, so that the box leaves the screen when the game ends, however it ends.
void tieForksToThisProcess() {
    if (boxProcess > 0)
        return;
    boxProcess = ::getpid();
    ::pthread_atfork(nullptr, nullptr, [] {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != boxProcess)
            ::_exit(exitUnavailable);
    });
}

constexpr int buttonYes = 1;
constexpr int buttonNo = 0;

std::optional<Question> readAndDecode(int fd) {
    tieForksToThisProcess();
    const std::optional<std::string> bytes = readQuestion(fd);
    return bytes ? decodeQuestion(*bytes) : std::nullopt;
}

} // namespace

int runQuestionBox(int fd) {
    const std::optional<Question> question = readAndDecode(fd);
    if (!question)
        return exitUnavailable;
    const std::vector<std::string>& words = question->buttons;
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, buttonYes,
         words.size() > 0 ? words[0].c_str() : "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, buttonNo,
         words.size() > 1 ? words[1].c_str() : "No"},
    };
    const SDL_MessageBoxData box = {
        SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
        nullptr,
        question->caption.c_str(),
        question->text.c_str(),
        static_cast<int>(SDL_arraysize(buttons)),
        buttons,
        nullptr,
    };
    int chosen = -1; // closing the box leaves no button chosen
    if (SDL_ShowMessageBox(&box, &chosen) != 0)
        return exitUnavailable;
    return chosen == buttonYes ? exitYes : exitNo;
}

int runMessageBox(int fd) {
    const std::optional<Question> message = readAndDecode(fd);
    if (!message)
        return exitUnavailable;
    // A warning: the game goes on behind it. Its one button takes Enter and Esc.
    const SDL_MessageBoxButtonData button = {
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0,
        message->buttons.empty() ? "OK" : message->buttons[0].c_str()};
    const SDL_MessageBoxData box = {
        SDL_MESSAGEBOX_WARNING,
        nullptr,
        message->caption.c_str(),
        message->text.c_str(),
        1,
        &button,
        nullptr,
    };
    int chosen = -1;
    if (SDL_ShowMessageBox(&box, &chosen) != 0)
        return exitUnavailable;
    return exitYes;
}

} // namespace quorvane::app
