#include "platform/question_process.h"

#include "platform/child_process.h"
#include "update/page.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace quorvane::app {

namespace {

// A file descriptor closed when it goes out of scope.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

// The whole question into the pipe without blocking: it fits in the pipe's buffer, so a
// short write means something is wrong, and the question is not asked.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

constexpr char ellipsis1251 = '\x85';

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The characters of a UTF-8 text.
std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        if (!isContinuation(c))
            ++count;
    return count;
}

// The bytes that the first n characters of a UTF-8 text take.
std::size_t bytesOf(std::string_view text, std::size_t n) {
    std::size_t i = 0;
    std::size_t seen = 0;
    for (; i < text.size(); ++i) {
        if (!isContinuation(text[i])) {
            if (seen == n)
                break;
            ++seen;
        }
    }
    return i;
}

} // namespace

QuestionAnswer answerOfWaitStatus(int status) {
    if (!WIFEXITED(status))
        return QuestionAnswer::unavailable;
    switch (WEXITSTATUS(status)) {
    case exitYes:
        return QuestionAnswer::yes;
    case exitNo:
        return QuestionAnswer::no;
    default:
        return QuestionAnswer::unavailable;
    }
}

std::optional<std::string> encodeQuestion(std::string_view caption, std::string_view text,
                                          const std::vector<std::string>& buttons) {
    if (caption.find('\0') != std::string_view::npos || text.find('\0') != std::string_view::npos)
        return std::nullopt;
    if (buttons.size() > maxButtons)
        return std::nullopt;
    std::string bytes;
    bytes.append(caption);
    bytes.push_back('\0');
    bytes.append(text);
    for (const std::string& button : buttons) {
        if (button.empty() || button.find('\0') != std::string::npos)
            return std::nullopt;
        bytes.push_back('\0');
        bytes.append(button);
    }
    if (bytes.size() > maxQuestionBytes)
        return std::nullopt;
    return bytes;
}

std::optional<Question> decodeQuestion(std::string_view bytes) {
    if (bytes.size() > maxQuestionBytes)
        return std::nullopt;
    std::vector<std::string> fields;
    for (;;) {
        const std::size_t nul = bytes.find('\0');
        fields.emplace_back(bytes.substr(0, nul));
        if (nul == std::string_view::npos)
            break;
        bytes.remove_prefix(nul + 1);
    }
    if (fields.size() < 2 || fields.size() > 2 + maxButtons)
        return std::nullopt;
    Question question{std::move(fields[0]), std::move(fields[1]), {}};
    for (std::size_t i = 2; i < fields.size(); ++i) {
        if (fields[i].empty())
            return std::nullopt;
        question.buttons.push_back(std::move(fields[i]));
    }
    return question;
}

namespace {

// The version the page's message names, shown safely in UTF-8; `checks`: the message has the
// page's own shape (else the whole message stands for the version).
std::string shownVersion(std::string_view message, bool& checks) {
    const std::string closing = ".\r" + std::string(update::messageTail);
    checks = message.size() >= update::messageHead.size() + closing.size() &&
             message.starts_with(update::messageHead) && message.ends_with(closing);
    std::string_view version = message;
    if (checks)
        version = message.substr(update::messageHead.size(),
                                 message.size() - update::messageHead.size() - closing.size());
    std::string shown;
    for (const char c : version.substr(0, maxShownVersion))
        shown.push_back(isControl(static_cast<unsigned char>(c)) ? ' ' : c);
    if (version.size() > maxShownVersion)
        shown.push_back(ellipsis1251);
    return update::cp1251ToUtf8(shown);
}

} // namespace

std::string versionForDisplay(std::string_view message) {
    bool checks = false;
    return shownVersion(message, checks);
}

std::string questionForDisplay(std::string_view message, const Words& words) {
    bool checks = false;
    const std::string versionText = shownVersion(message, checks);
    return wrapForDisplay(checks ? words(Word::updateQuestion, {versionText}) : versionText);
}

std::string wrapForDisplay(std::string_view text, std::size_t width, std::size_t maxLines) {
    width = std::max<std::size_t>(width, 2);
    maxLines = std::max<std::size_t>(maxLines, 1);
    std::vector<std::string> lines;
    std::string line;
    std::size_t lineChars = 0;
    const auto endLine = [&] {
        lines.push_back(std::move(line));
        line.clear();
        lineChars = 0;
    };
    const auto place = [&](std::string_view word) {
        std::size_t chars = characters(word);
        while (chars > width) {
            if (lineChars > 0)
                endLine();
            const std::size_t cut = bytesOf(word, width);
            line.assign(word.substr(0, cut));
            endLine();
            word.remove_prefix(cut);
            chars -= width;
        }
        if (chars == 0)
            return;
        if (lineChars > 0 && lineChars + 1 + chars > width)
            endLine();
        if (lineChars > 0) {
            line.push_back(' ');
            ++lineChars;
        }
        line.append(word);
        lineChars += chars;
    };
    std::size_t wordStart = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        if (!end && !isControl(static_cast<unsigned char>(text[i])) && text[i] != ' ')
            continue;
        place(text.substr(wordStart, i - wordStart));
        wordStart = i + 1;
        if (end || text[i] == '\n')
            endLine();
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    if (lines.size() > maxLines) {
        lines.resize(maxLines);
        std::string& last = lines.back();
        last.resize(bytesOf(last, width - 1));
        while (!last.empty() && last.back() == ' ')
            last.pop_back();
        last.append("\xE2\x80\xA6"); // the ellipsis
    }
    std::string wrapped;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            wrapped.push_back('\n');
        wrapped.append(lines[i]);
    }
    return wrapped;
}

// What the helper thread and stop() share; it outlives the QuestionProcess when a helper
// is left to finish on its own.
struct QuestionProcess::Shared {
    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool stopped = false;
    bool answering = false; // done runs, outside the lock
    bool finished = false;  // the helper is done
    pid_t pid = -1;         // the box process, once started
    bool ended = false;     // it has ended; until it is reaped its pid stays ours to signal
    std::thread helper;
    std::thread::id helperId; // stays known once the helper is detached
};

namespace {

// Starts the box process with the question on its standard input, waits for it and reads
// its answer. Runs on the helper thread.
QuestionAnswer runBox(std::mutex& mutex, const bool& stopped, pid_t& boxPid, bool& ended,
                      const std::string& program, const std::vector<std::string>& args,
                      const std::optional<std::string>& payload) {
    if (!payload)
        return QuestionAnswer::unavailable;

    // Close-on-exec, so that no other process started meanwhile (the browser, say) holds a
    // copy of the write end; the write end never blocks (writeAll).
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return QuestionAnswer::unavailable;
    Fd readEnd(ends[0]);
    Fd writeEnd(ends[1]);
    const int flags = ::fcntl(writeEnd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(writeEnd.get(), F_SETFL, flags | O_NONBLOCK) != 0)
        return QuestionAnswer::unavailable;
    if (!writeAll(writeEnd.get(), *payload))
        return QuestionAnswer::unavailable;
    writeEnd.close();

    // The question on standard input, nothing else of ours (child_process.h). A process group
    // of its own: the toolkit may show the box from a process it forks, and stop() ends the
    // whole group. Tied to this thread, which waits for it: when the game ends, however it
    // ends, the box goes too.
    ChildOptions options;
    options.stdinFd = readEnd.get();
    options.ownGroup = true;
    options.endWithParent = true;
    pid_t pid = -1;
    {
        // Under the lock, so that stop() either comes first and nothing starts, or comes
        // after and finds the pid to kill.
        std::lock_guard lock(mutex);
        if (stopped)
            return QuestionAnswer::unavailable;
        pid = startChild(program, args, options);
        if (pid > 0)
            boxPid = pid;
    }
    readEnd.close();
    if (pid <= 0)
        return QuestionAnswer::unavailable;

    // Wait for its end without reaping it: until it is reaped its pid cannot pass to
    // another process, so stop() may still send it a signal.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
    int status = 0;
    {
        std::lock_guard lock(mutex);
        ended = true;
        pid_t reaped = -1;
        while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (reaped != pid)
            return QuestionAnswer::unavailable;
    }
    return answerOfWaitStatus(status);
}

} // namespace

QuestionProcess::QuestionProcess(std::string program, std::vector<std::string> args)
    : program_(std::move(program)), args_(std::move(args)), shared_(std::make_shared<Shared>()) {}

QuestionProcess::~QuestionProcess() {
    stop();
}

void QuestionProcess::ask(std::string_view caption, std::string_view text, Done done,
                          const std::vector<std::string>& buttons) {
    if (asked_)
        return;
    asked_ = true;
    std::optional<std::string> payload = encodeQuestion(caption, text, buttons);
    // Under the lock: the helper takes it before it reads or changes anything shared, so it
    // finds itself in helper and helperId.
    std::lock_guard started(shared_->mutex);
    shared_->helper = std::thread([shared = shared_, program = program_, args = args_,
                                   payload = std::move(payload), done = std::move(done)] {
        const QuestionAnswer answer = runBox(shared->mutex, shared->stopped, shared->pid,
                                             shared->ended, program, args, payload);
        std::unique_lock lock(shared->mutex);
        if (!shared->stopped && done) {
            // Outside the lock: done may stop its own question, or end it.
            shared->answering = true;
            lock.unlock();
            done(answer);
            lock.lock();
            shared->answering = false;
        }
        shared->finished = true;
        shared->finishedChanged.notify_all();
    });
    shared_->helperId = shared_->helper.get_id();
}

void QuestionProcess::stop(std::chrono::milliseconds grace) {
    std::unique_lock lock(shared_->mutex);
    shared_->stopped = true;
    // The box holds nothing worth a gentler end. Its group bears its pid, which stays ours
    // until the helper reaps it.
    if (shared_->pid > 0 && !shared_->ended)
        ::kill(-shared_->pid, SIGKILL);
    if (std::this_thread::get_id() == shared_->helperId) {
        // Called from done, on the helper: it cannot wait for itself, and ends once done
        // returns, owning its share of the state.
        if (shared_->helper.joinable())
            shared_->helper.detach();
        return;
    }
    // An answer already being given is waited for whole, whatever the grace: done never runs
    // once stop() has returned.
    shared_->finishedChanged.wait(lock, [this] { return !shared_->answering; });
    if (!shared_->helper.joinable())
        return;
    const bool finished =
        shared_->finishedChanged.wait_for(lock, grace, [this] { return shared_->finished; });
    std::thread helper = std::move(shared_->helper);
    lock.unlock();
    if (finished)
        helper.join();
    else
        helper.detach(); // it owns its share of the state and will end with the process
}

} // namespace quorvane::app
