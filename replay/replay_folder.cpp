/*
 * Works out where replays live, names each new one from the local time its match began, reads
 * those names back into sortable stamps, and trims the folder to the newest ones. ReplayFiles ties
 * these together. open() makes the folder, creates a file exclusively under the first free name
 * for that second, locks it, and then prunes the rest. write() appends whole batches and, on
 * failure, cuts the file back to the bytes of the earlier batches. fail() reports only the first
 * failure of the object's life. removeUnlessInUse() tests the lock that open() takes, so a file
 * held by another running game is not deleted.
 */
#include "replay/replay_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quorvane {

namespace fs = std::filesystem;

// Only absolute paths count: an XDG_DATA_HOME of "" or "data" falls through to the home directory.
std::string replayFolder(const char* xdgDataHome, const char* home) {
    // A relative XDG_DATA_HOME is to be ignored, as the base directory rules say.
    if (xdgDataHome && xdgDataHome[0] == '/')
        return std::string(xdgDataHome) + "/quorvane/replays";
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share/quorvane/replays";
    return {};
}

// A home that is unset or relative is replaced by the password database's entry for the real user
// id. If that lookup fails as well, the value is passed on as it is, and the two-argument form
// refuses it unless XDG_DATA_HOME is absolute.
std::string replayFolder() {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        if (const passwd* entry = getpwuid(getuid()))
            home = entry->pw_dir;
    }
    return replayFolder(std::getenv("XDG_DATA_HOME"), home);
}

std::string replayFileName(const std::tm& localStart, int nth) {
    // When strftime fails, the stamp is left empty.
    char stamp[64];
    if (std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &localStart) == 0)
        stamp[0] = '\0';
    std::string name = stamp;
    // The first replay of a second carries no number: nth 1 gives "STAMP.qvr", nth 3 gives
    // "STAMP-3.qvr".
    if (nth > 1) {
        name += '-';
        name += std::to_string(nth);
    }
    name += ".qvr";
    return name;
}

std::optional<ReplayStamp> replayStamp(const std::string& fileName) {
    // YYYY-MM-DD_HH-MM-SS, then -N for the second and later ones, then .qvr.
    static constexpr std::string_view pattern = "dddd-dd-dd_dd-dd-dd";
    static constexpr std::string_view suffix = ".qvr";
    // The length check comes first, so the suffix comparison never starts before the string.
    if (fileName.size() < pattern.size() + suffix.size() ||
        fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    // Each 'd' in the pattern must be a digit, and every other character must match literally.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = fileName[i];
        if (pattern[i] == 'd' ? (c < '0' || c > '9') : c != pattern[i])
            return std::nullopt;
    }
    // The time stays a string: its digits have fixed widths, so string order is time order.
    // ReplayStamp's defaulted comparison orders by time first, then by nth as a number, so -10
    // sorts after -9.
    ReplayStamp stamp{fileName.substr(0, pattern.size()), 1};
    const std::string rest =
        fileName.substr(pattern.size(), fileName.size() - pattern.size() - suffix.size());
    if (rest.empty())
        return stamp;
    // Accepts "-N" with one to six digits and no leading zero, and then N of at least 2. "-1" and
    // "-01" are refused, so each stamp has one spelling, and six digits keep nth within an int.
    if (rest.size() < 2 || rest.size() > 7 || rest[0] != '-' || rest[1] == '0')
        return std::nullopt;
    int nth = 0;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        if (rest[i] < '0' || rest[i] > '9')
            return std::nullopt;
        nth = nth * 10 + (rest[i] - '0');
    }
    if (nth < 2)
        return std::nullopt;
    stamp.nth = nth;
    return stamp;
}

namespace {

// A replay another running game is writing is locked (ReplayFiles::open): it is left alone,
// and so is one that cannot be opened to find out.
void removeUnlessInUse(const fs::path& path) {
    // O_NOFOLLOW makes the open fail on a symbolic link, and such a link is then left in place.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    // The lock is granted without waiting only when no other descriptor holds it; a file being
    // written keeps its lock and stays.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(path.c_str());
    ::close(fd); // and the lock with it
}

} // namespace

// Only regular files whose names parse as stamps are gathered. They are sorted newest first, and
// each one past the first `keep` is removed, except spare. With keep 3 and five replays A to E, E
// being spare, only A and B go.
void pruneReplays(const std::string& folder, int keep, const std::string& spare) {
    std::vector<std::pair<ReplayStamp, fs::path>> replays;
    std::error_code error;
    // Errors never throw. A folder that cannot be read stops the scan, and the error is cleared
    // for each entry, so a failed type check skips only that entry.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (const std::optional<ReplayStamp> stamp = replayStamp(name))
            if (it->is_regular_file(error) && !error)
                replays.emplace_back(*stamp, it->path());
        error.clear();
    }
    if (static_cast<int>(replays.size()) <= keep)
        return;
    std::sort(replays.begin(), replays.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    // A negative keep acts as zero here.
    for (std::size_t i = static_cast<std::size_t>(std::max(keep, 0)); i < replays.size(); ++i)
        if (replays[i].second != fs::path(spare))
            removeUnlessInUse(replays[i].second);
}

// keep is clamped at zero here; setKeep stores its value as given.
ReplayFiles::ReplayFiles(std::string folder, std::ostream& err, int keep)
    : folder_(std::move(folder)), err_(err), keep_(std::max(keep, 0)) {}

ReplayFiles::~ReplayFiles() {
    close();
}

// Returns false on every call, so callers can return fail(...) directly; told_ runs only with the
// first message.
bool ReplayFiles::fail(const std::string& what, int error) {
    // Told once per run; every later match tries again, quietly.
    if (!failureTold_) {
        failureTold_ = true;
        err_ << "quorvane: " << what;
        if (error != 0)
            err_ << ": " << std::strerror(error);
        err_ << "; the game goes on without recording" << std::endl;
        if (told_)
            told_();
    }
    return false;
}

// Closes any earlier replay first. O_EXCL never overwrites an existing file, so two games that
// start in the same second get different numbers. Any error other than EEXIST stops the search at
// once.
bool ReplayFiles::open(std::time_t start) {
    close();
    if (keep_ == 0)
        return false; // the player keeps no replays
    if (folder_.empty())
        return fail("no folder for replays (neither XDG_DATA_HOME nor HOME is set)", 0);
    std::error_code made;
    fs::create_directories(folder_, made);
    if (made)
        return fail("cannot make the replay folder " + folder_, made.value());
    std::tm local{};
    localtime_r(&start, &local);
    for (int nth = 1; nth <= 1000; ++nth) {
        const std::string path = folder_ + "/" + replayFileName(local, nth);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // Held until the replay is closed: no other game prunes it meanwhile.
            ::flock(fd, LOCK_EX | LOCK_NB);
            fd_ = fd;
            path_ = path;
            written_ = 0;
            // Pruning comes after creation, so the new file counts among the kept, and it is
            // passed as spare.
            pruneReplays(folder_, keep_, path_);
            return true;
        }
        if (errno != EEXIST)
            return fail("cannot write a replay in " + folder_, errno);
    }
    return fail("cannot write a replay in " + folder_, EEXIST);
}

// Loops because write may take only part of the text. EINTR retries, and a zero return is treated
// as a full disk.
bool ReplayFiles::write(std::string_view lines) {
    if (fd_ < 0)
        return false;
    std::size_t done = 0;
    while (done < lines.size()) {
        const ssize_t n = ::write(fd_, lines.data() + done, lines.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The file goes back to written_ bytes, its length after the last batch written in full. A
        // file with no bytes yet is deleted instead.
        const int error = n < 0 ? errno : ENOSPC;
        // Back to the last whole line; a replay with nothing in it is not kept.
        if (written_ == 0)
            ::unlink(path_.c_str());
        else if (::ftruncate(fd_, written_) != 0) {
            // Nothing more to be done: the cut line is the file's last.
        }
        close();
        return fail("cannot write the replay " + path_, error);
    }
    // Counted only once the whole batch is in the file.
    written_ += static_cast<long long>(lines.size());
    return true;
}

// A second call does nothing, since fd_ becomes -1; the destructor relies on this. path_ stays, so
// path() still names the last replay.
void ReplayFiles::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace quorvane
