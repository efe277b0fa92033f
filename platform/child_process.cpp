#include "platform/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quorvane::app {

namespace {

// Everything the child needs, made before fork: between fork and exec the child of a
// threaded process may only make system calls.
struct Plan {
    std::string program;
    std::vector<char*> argv;
    std::vector<char*> envp;
    ChildOptions options;
    pid_t parent = -1;
    int highestFd = 0; // for closing descriptors one by one where close_range is missing
};

Plan makePlan(const std::string& program, const std::vector<std::string>& args,
              const ChildOptions& options, char** env) {
    Plan plan;
    plan.program = program;
    for (const std::string& arg : args)
        plan.argv.push_back(const_cast<char*>(arg.c_str()));
    plan.argv.push_back(nullptr);
    for (char** e = env; e != nullptr && *e != nullptr; ++e)
        plan.envp.push_back(*e);
    plan.envp.push_back(nullptr);
    plan.options = options;
    plan.parent = ::getpid();
    struct rlimit files {};
    plan.highestFd = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY &&
                             files.rlim_cur < 1u << 20
                         ? static_cast<int>(files.rlim_cur) - 1
                         : (1 << 20) - 1;
    return plan;
}

// Closes the descriptors first to last; one by one, up to the highest there can be, where
// the system has no close_range.
void closeRange(unsigned first, unsigned last, int highest) {
    if (first > last || ::close_range(first, last, 0) == 0)
        return;
    for (unsigned fd = first; fd <= last && fd <= static_cast<unsigned>(highest); ++fd)
        ::close(static_cast<int>(fd));
}

// Tells the parent why the child could not run the program, and ends the child.
[[noreturn]] void failChild(int report) {
    const int err = errno;
    [[maybe_unused]] const ssize_t n = ::write(report, &err, sizeof err);
    ::_exit(127);
}

// In the child, right after fork: sets it up as the plan says and runs the program. report is
// the close-on-exec pipe that carries errno back when that fails.
[[noreturn]] void runChild(const Plan& plan, int report) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP)
            ::sigaction(sig, &byDefault, nullptr); // numbers the C library keeps fail: fine
    if (plan.options.ownGroup && ::setpgid(0, 0) != 0)
        failChild(report);
    if (plan.options.endWithParent) {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
            failChild(report);
        // The parent may have ended before the tie was made.
        if (::getppid() != plan.parent)
            ::_exit(127);
    }
    if (plan.options.stdinFd >= 0 && plan.options.stdinFd != STDIN_FILENO &&
        ::dup2(plan.options.stdinFd, STDIN_FILENO) < 0)
        failChild(report);
    // Only standard input, output and error pass; the report pipe closes on exec by itself.
    const auto kept = static_cast<unsigned>(report);
    closeRange(STDERR_FILENO + 1, kept - 1, plan.highestFd);
    closeRange(kept + 1, ~0U, plan.highestFd);
    ::execve(plan.program.c_str(), plan.argv.data(), plan.envp.data());
    failChild(report);
}

// The errno the child reported through the pipe, or 0 once the program runs (the pipe closed
// by exec without a word).
int childFailure(int report) {
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(report, &err, sizeof err);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == static_cast<ssize_t>(sizeof err))
            return err;
        return n == 0 ? 0 : EIO;
    }
}

void waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// fork, with the report pipe around it; `inChild` runs in the child and never returns.
template <class InChild> pid_t forkReporting(int& err, InChild inChild) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        err = errno;
        return -1;
    }
    // Clear of standard input, output and error, which the child sets up, even when the game
    // was started with them closed.
    if (pipeEnds[1] <= STDERR_FILENO) {
        const int moved = ::fcntl(pipeEnds[1], F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        err = errno;
        ::close(pipeEnds[1]);
        if (moved < 0) {
            ::close(pipeEnds[0]);
            return -1;
        }
        pipeEnds[1] = moved;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        inChild(pipeEnds[1]);
    }
    err = pid < 0 ? errno : 0;
    ::close(pipeEnds[1]);
    if (pid > 0)
        err = childFailure(pipeEnds[0]);
    ::close(pipeEnds[0]);
    return pid;
}

// The program's path along PATH (a name with a slash is taken as it is); empty when there is
// none that we may run.
std::string findOnPath(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    std::string_view dirs =
        path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = dirs.find(':');
        std::string_view dir = dirs.substr(0, colon);
        if (dir.empty())
            dir = "."; // an empty entry is the current folder
        std::string candidate;
        candidate.reserve(dir.size() + 1 + name.size());
        candidate.append(dir).append(1, '/').append(name);
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos)
            return {};
        dirs.remove_prefix(colon + 1);
    }
}

} // namespace

pid_t startChild(const std::string& program, const std::vector<std::string>& args,
                 const ChildOptions& options) {
    const Plan plan = makePlan(program, args, options, environ);
    int err = 0;
    const pid_t pid = forkReporting(err, [&plan](int report) { runChild(plan, report); });
    if (pid > 0 && err != 0) {
        waitFor(pid); // it ended at once
        errno = err;
        return -1;
    }
    if (pid < 0)
        errno = err;
    return pid;
}

bool startDetached(const std::string& name, const std::vector<std::string>& args) {
    const std::string program = findOnPath(name);
    if (program.empty()) {
        errno = ENOENT;
        return false;
    }
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (!std::string_view(*e).starts_with("LD_PRELOAD="))
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const Plan plan = makePlan(program, args, ChildOptions{}, envp.data());
    // Twice: the program's parent ends at once and is waited for here, so the program is
    // adopted by the system and never left a zombie of ours.
    int err = 0;
    const pid_t between = forkReporting(err, [&plan](int report) {
        const pid_t pid = ::fork();
        if (pid < 0)
            failChild(report);
        if (pid == 0)
            runChild(plan, report);
        ::_exit(0);
    });
    if (between < 0) {
        errno = err;
        return false;
    }
    waitFor(between);
    errno = err;
    return err == 0;
}

} // namespace quorvane::app
