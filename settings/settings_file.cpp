#include "settings_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane::settings {

namespace fs = std::filesystem;

namespace {

constexpr const char* newFileHeader =
    "# Quorvane's settings. The game writes the window's scale, fullscreen and the mute here\n"
    "# when they change and keeps everything else as it is; README.md lists every entry.\n";

std::string reason(int error) {
    return std::strerror(error);
}

// Reads the whole file; false with errno's reason when it cannot be read.
bool readWhole(const fs::path& path, std::string& text, int& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    text.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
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
    int error = 0;
    if (!readWhole(path_, text, error)) {
        if (error != ENOENT) {
            writable_ = false;
            loaded.problems.push_back(path_.string() + ": cannot be read (" + reason(error) +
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
    std::string text;
    int readError = 0;
    if (!readWhole(path_, text, readError)) {
        if (readError != ENOENT) {
            error = "cannot read " + path_.string() + ": " + reason(readError);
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
    if (*edited == text && readError == 0)
        return true;
    return writeAtomically(path_, *edited, error);
}

bool writeAtomically(const fs::path& path, std::string_view text, std::string& error) {
    std::error_code ec;
    // A link to the settings is kept: the file it points to is the one replaced.
    fs::path target = path;
    if (fs::is_symlink(path, ec)) {
        target = fs::weakly_canonical(path, ec);
        if (ec) {
            error = "cannot follow " + path.string() + ": " + ec.message();
            return false;
        }
    }
    const fs::path folder = target.parent_path();
    fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot make the folder " + folder.string() + ": " + ec.message();
        return false;
    }
    std::string hidden(".");
    hidden.append(target.filename().string()).append(".XXXXXX");
    std::string name = (folder / hidden).string();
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
