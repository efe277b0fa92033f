// Starting other programs: what a child gets of the game (standard input, output and error,
// and nothing else; every signal at its default), its process group, its tie to the game,
// and the detached start the browser gets.
#include "platform/child_process.h"
#include "platform/question_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quorvane::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What a child writes about itself: whether descriptor 47 is open in it, the signals it
// ignores and blocks, its process group and parent, its LD_PRELOAD and its standard input.
// Written whole under a temporary name, then moved to $0.
const std::string reportScript =
    "{ if test -e /proc/$$/fd/47; then echo fd47 open; else echo fd47 closed; fi;"
    "  grep -E '^Sig(Ign|Blk)' /proc/$$/status | tr -d '\\t';"
    "  echo pgid $(($(cut -d' ' -f5 /proc/$$/stat) == $$));"
    "  echo ppid $PPID; echo preload ${LD_PRELOAD-unset}; echo stdin $(cat); } > \"$0.tmp\";"
    "mv \"$0.tmp\" \"$0\"";

// The report with the two signals the C library keeps for its threads (32 and 33) taken out
// of the ignored set: no program can change them, and a shell or chroot that started us with
// them ignored hands that on to every child.
std::string withoutReservedSignals(std::string report) {
    const std::string key = "SigIgn:";
    const std::size_t at = report.find(key);
    if (at == std::string::npos || at + key.size() + 16 > report.size())
        return report;
    unsigned long long mask = std::stoull(report.substr(at + key.size(), 16), nullptr, 16);
    mask &= ~((1ULL << (32 - 1)) | (1ULL << (33 - 1)));
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", mask);
    report.replace(at + key.size(), 16, hex);
    return report;
}

bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

class ChildProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string name = (fs::temp_directory_path() / "quorvane-child-XXXXXX");
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir = name;
        // The game's own state that must not reach a child: an open descriptor that is not
        // close-on-exec, SIGPIPE ignored, a signal blocked.
        const int stray = ::open("/dev/null", O_RDONLY);
        ASSERT_GE(stray, 0);
        ASSERT_EQ(::dup2(stray, 47), 47);
        ::close(stray);
        ASSERT_NE(std::signal(SIGPIPE, SIG_IGN), SIG_ERR);
        sigset_t usr1;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr1, &savedMask), 0);
    }
    void TearDown() override {
        pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);
        std::signal(SIGPIPE, SIG_DFL);
        ::close(47);
        fs::remove_all(dir);
    }

    // The report file's text once it is there (within the deadline), else empty.
    static std::string waitForFile(const fs::path& file) {
        const auto deadline = Clock::now() + 10s;
        while (!fs::exists(file) && Clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        std::ifstream in(file);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }

    fs::path dir;
    sigset_t savedMask{};
};

TEST_F(ChildProcess, AChildGetsTheQuestionOnStandardInputAndNothingElseOfOurs) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(::write(ends[1], "question", 8), 8);
    ::close(ends[1]);
    const fs::path report = dir / "report";
    ChildOptions options;
    options.stdinFd = ends[0];
    options.ownGroup = true;
    const pid_t pid = startChild("/bin/sh", {"sh", "-c", reportScript, report.string()}, options);
    ::close(ends[0]);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(withoutReservedSignals(waitForFile(report)),
              "fd47 closed\nSigBlk:0000000000000000\nSigIgn:0000000000000000\n"
              "pgid 1\nppid " +
                  std::to_string(::getpid()) + "\npreload unset\nstdin question\n");
}

TEST_F(ChildProcess, AProgramThatCannotStartIsReportedAtOnce) {
    for (const std::string& program :
         {(dir / "no-such-program").string(), dir.string(), std::string("/dev/null")}) {
        SCOPED_TRACE(program);
        errno = 0;
        EXPECT_EQ(startChild(program, {"x"}, {}), -1);
        EXPECT_NE(errno, 0);
    }
    EXPECT_FALSE(startDetached("quorvane-no-such-program", {"quorvane-no-such-program"}));
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(ChildProcess, TheBrowserIsStartedDetachedWithNothingOfOurs) {
    // As xdg-open is: looked up along PATH, run on its own, adopted by the system.
    ASSERT_EQ(setenv("LD_PRELOAD", "", 1), 0);
    const fs::path report = dir / "report";
    const bool started = startDetached("sh", {"sh", "-c", reportScript, report.string()});
    unsetenv("LD_PRELOAD");
    ASSERT_TRUE(started);
    const std::string got = withoutReservedSignals(waitForFile(report));
    EXPECT_EQ(got.substr(0, got.find("pgid")),
              "fd47 closed\nSigBlk:0000000000000000\nSigIgn:0000000000000000\n");
    EXPECT_EQ(got.find("ppid " + std::to_string(::getpid()) + "\n"), std::string::npos)
        << "not a child of ours: " << got;
    EXPECT_NE(got.find("preload unset\n"), std::string::npos) << got;
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "no child of ours is left to wait for";
}

TEST_F(ChildProcess, TheBoxEndsWhenTheGameEndsHoweverItEnds) {
    // A game that asks a question and is then killed: the box, which never ends alone, goes
    // with it.
    const fs::path pidFile = dir / "box";
    const pid_t game = ::fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
        QuestionProcess question(
            "/bin/sh", {"sh", "-c", "echo $$ > \"$0.tmp\"; mv \"$0.tmp\" \"$0\"; exec sleep 60",
                        pidFile.string()});
        question.ask("Confirm", "Text", [](QuestionAnswer) {});
        for (;;)
            ::pause();
    }
    pid_t box = 0;
    std::istringstream(waitForFile(pidFile)) >> box;
    ASSERT_GT(box, 0);
    EXPECT_TRUE(running(box));
    ::kill(game, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(game, &status, 0), game);
    const auto deadline = Clock::now() + 10s;
    while (running(box) && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(running(box));
    if (running(box))
        ::kill(box, SIGKILL);
}

} // namespace
} // namespace quorvane::app
