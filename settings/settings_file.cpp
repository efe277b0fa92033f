#include "settings/settings_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quorvane::settings {

namespace fs = std::filesystem;

namespace {

constexpr const char* newFileHeader =
    "# Quorvane's settings. The game writes here what is changed in its own screens (the\n"
    "# options, the window's scale, fullscreen, the mute) and keeps everything else as it is;\n"
    "# README.md lists every entry.\n";

std::string reason(int error) {
    return std::strerror(error);
}

// What became of reading the settings file.
struct ReadOutcome {
    bool ok = false;
    bool missing = false; // no file at all: every default, and it is made at the first change
    std::string why;      // when neither: what is wrong, for the message
};

// Why a thing that is not a regular file cannot be the settings.
std::string notAFile(mode_t mode) {
    if (S_ISDIR(mode))
        return "it is a folder, not a file";
    if (S_ISFIFO(mode))
        return "it is a pipe, not a file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a file";
    return "it is not a regular file";
}

// Reads the whole file, a link followed to what it names. Only a regular file of at most
// maxSettingsBytes is read: a pipe or a device is refused before it is opened (opening a pipe
// waits for a writer) and the open itself never waits (O_NONBLOCK, for whatever takes the
// file's place between the look and the open); a file growing past the bound while it is
// read is refused too.
ReadOutcome readWhole(const fs::path& path, std::string& text) {
    ReadOutcome outcome;
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        outcome.missing = errno == ENOENT;
        outcome.why = reason(errno);
        return outcome;
    }
    if (!S_ISREG(before.st_mode)) {
        outcome.why = notAFile(before.st_mode);
        return outcome;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        outcome.missing = errno == ENOENT;
        outcome.why = reason(errno);
        return outcome;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        outcome.why = reason(errno);
        ::close(fd);
        return outcome;
    }
    if (!S_ISREG(opened.st_mode)) {
        outcome.why = notAFile(opened.st_mode);
        ::close(fd);
        return outcome;
    }
    const std::string tooLarge =
        "it is larger than " + std::to_string(maxSettingsBytes / 1024) + " KiB";
    if (opened.st_size > static_cast<off_t>(maxSettingsBytes)) {
        ::close(fd);
        outcome.why = tooLarge;
        return outcome;
    }
    text.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            outcome.why = reason(errno);
            ::close(fd);
            return outcome;
        }
        if (n == 0)
            break;
        if (text.size() + static_cast<std::size_t>(n) > maxSettingsBytes) {
            ::close(fd);
            outcome.why = tooLarge;
            return outcome;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    outcome.ok = true;
    return outcome;
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The file a link names, or the path itself: where a save writes.
bool whereSavesGo(const fs::path& path, fs::path& target, std::string& error) {
    std::error_code ec;
    target = path;
    if (fs::is_symlink(path, ec)) {
        target = fs::weakly_canonical(path, ec);
        if (ec) {
            error = "cannot follow " + path.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

// The name of a save's temporary file: "." and the file's name, then mkstemp's six letters.
std::string temporaryPattern(const fs::path& target) {
    std::string pattern(".");
    pattern.append(target.filename().string()).append(".XXXXXX");
    return pattern;
}

bool isTemporaryOf(std::string_view name, std::string_view pattern) {
    const std::size_t stem = pattern.size() - 6;
    if (name.size() != pattern.size() || name.substr(0, stem) != pattern.substr(0, stem))
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Holds the lock that makes one game's read, edit and rename one step for every other game
// saving the same file: flock on a lock file beside it. The settings file itself cannot
// carry the lock, since each save replaces it with a new file; the lock file is never
// removed, so every game locks the same one.
class SaveLock {
  public:
    SaveLock() = default;
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;
    ~SaveLock() {
        if (fd_ >= 0)
            ::close(fd_); // lets the lock go
    }

    // Waits up to lockPatience for another game's save to end; false with a message when
    // the lock file cannot be opened or the other save does not end.
    bool take(const fs::path& lockFile, std::string& error) {
        fd_ =
            ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            error = "cannot open " + lockFile.string() + ": " + reason(errno);
            return false;
        }
        const auto giveUp = std::chrono::steady_clock::now() + lockPatience;
        for (;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
                return true;
            if (errno != EWOULDBLOCK && errno != EINTR) {
                error = "cannot lock " + lockFile.string() + ": " + reason(errno);
                return false;
            }
            if (std::chrono::steady_clock::now() >= giveUp) {
                error = "another game has been saving " + lockFile.parent_path().string() +
                        " for too long; the change is not saved";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

  private:
    int fd_ = -1;
};

// Removes the temporary files of saves that never ended (a game killed while saving): files
// of the folder named exactly as writeAtomically names them, regular files, unchanged for
// staleTemporaryAge. Called with the save lock held, so no game that locks is writing one;
// the age spares one of a game that saves without the lock.
void clearStaleTemporaries(const fs::path& target) {
    const std::string pattern = temporaryPattern(target);
    const fs::path folder = target.parent_path();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryOf(entry->d_name, pattern))
            continue;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (now - st.st_mtime >= staleTemporaryAge.count())
            ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace

fs::path settingsPath(const char* xdgConfigHome, const char* home) {
    fs::path base;
    if (xdgConfigHome && *xdgConfigHome && fs::path(xdgConfigHome).is_absolute())
        base = xdgConfigHome;
    else if (home && *home)
        base = fs::path(home) / ".config";
    else
        return {};
    return base / "quorvane" / "settings.toml";
}

fs::path settingsPathFromEnvironment() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        // The account's own folder when HOME is not set.
        if (const passwd* account = ::getpwuid(::getuid()))
            home = account->pw_dir;
    }
    return settingsPath(std::getenv("XDG_CONFIG_HOME"), home);
}

Loaded SettingsFile::load() {
    Loaded loaded;
    if (path_.empty()) {
        writable_ = false;
        return loaded;
    }
    std::string text;
    const ReadOutcome read = readWhole(path_, text);
    if (!read.ok) {
        if (!read.missing) {
            writable_ = false;
            loaded.unread = true;
            loaded.problems.push_back(path_.string() + ": cannot be read (" + read.why +
                                      "): playing with the default settings");
        }
        return loaded;
    }
    loaded = parseSettings(text, path_.string());
    writable_ = loaded.parsed;
    return loaded;
}

bool SettingsFile::save(std::string_view table, std::string_view key, std::string_view value,
                        std::string& error) {
    if (path_.empty()) {
        error = "no folder for the settings (HOME is not set)";
        return false;
    }
    if (!writable_) {
        error = path_.string() + " could not be read at start and is left as it is";
        return false;
    }
    // The file is read, edited and replaced under the lock: a second game saving at the same
    // time edits the text with this change in it, never the text before it.
    fs::path target;
    if (!whereSavesGo(path_, target, error))
        return false;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        error = "cannot make the folder " + target.parent_path().string() + ": " + ec.message();
        return false;
    }
    SaveLock lock;
    if (!lock.take(target.parent_path() / (std::string(".") + target.filename().string() + ".lock"),
                   error))
        return false;
    clearStaleTemporaries(target);
    std::string text;
    const ReadOutcome read = readWhole(path_, text);
    if (!read.ok) {
        if (!read.missing) {
            error = "cannot read " + path_.string() + ": " + read.why;
            return false;
        }
        text = newFileHeader;
    }
    const std::optional<std::string> edited = withValue(text, table, key, value);
    if (!edited) {
        // Changed by hand since the start, into something that is not TOML: it stays.
        writable_ = false;
        error = path_.string() + " cannot be read any more and is left as it is";
        return false;
    }
    if (*edited == text && !read.missing)
        return true;
    return writeAtomically(path_, *edited, error);
}

bool writeAtomically(const fs::path& path, std::string_view text, std::string& error) {
    std::error_code ec;
    // A link to the settings is kept: the file it points to is the one replaced.
    fs::path target;
    if (!whereSavesGo(path, target, error))
        return false;
    const fs::path folder = target.parent_path();
    fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot make the folder " + folder.string() + ": " + ec.message();
        return false;
    }
    std::string name = (folder / temporaryPattern(target)).string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write in " + folder.string() + ": " + reason(errno);
        return false;
    }
    struct stat old {};
    const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ::rename(name.c_str(), target.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(name.c_str());
        error = "cannot write " + target.string() + ": " + reason(failure);
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace quorvane::settings
