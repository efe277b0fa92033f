// Starting other programs from the game: the box processes (question_process.h) and the
// browser (desktop.h). POSIX, no toolkit.
//
// Nothing of the game's but standard input, output and error passes to a program started
// here: every other descriptor is closed in the child before it runs the program, whether or
// not it was marked close-on-exec (libraries such as libcurl open some that are not). Every
// signal is at its default and none is blocked, whatever the game has set up (it ignores
// SIGPIPE, and a child must not inherit that).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvane::app {

struct ChildOptions {
    int stdinFd = -1;           // becomes the child's standard input; -1 keeps ours
    bool ownGroup = false;      // the child leads a process group of its own
    bool endWithParent = false; // SIGKILL for the child when the thread that started it ends,
                                // and so when the game ends, however it ends
};

// Starts program (a path, not searched along PATH) with args (its name first) and the game's
// environment, as a child of the calling thread, to be waited for with waitpid. Returns its
// pid, or -1 with errno set when it could not be started (the program missing or not
// executable among them).
pid_t startChild(const std::string& program, const std::vector<std::string>& args,
                 const ChildOptions& options);

// Starts the program named (looked up along PATH) with args (its name first), detached: it
// is no child of ours, runs on after the game and is never waited for. The environment is
// the game's without LD_PRELOAD, as SDL_OpenURL left it. False, with errno, when it could
// not be started.
bool startDetached(const std::string& name, const std::vector<std::string>& args);

} // namespace quorvane::app
