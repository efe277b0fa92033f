// The settings file on disk: where it is, reading it at start, and writing a changed value
// back so that nothing is ever half written.
#pragma once

#include "settings/settings.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

namespace quorvane::settings {

// $XDG_CONFIG_HOME/quorvane/settings.toml, or ~/.config/quorvane/settings.toml when that is
// unset, empty or not an absolute path. Empty when neither gives a folder.
std::filesystem::path settingsPath(const char* xdgConfigHome, const char* home);
std::filesystem::path settingsPathFromEnvironment();

// The largest settings file read: a file with every entry and a comment on each is under
// 4 KiB, so this leaves room for any notes a player writes, while a wrong file in its place
// (a log, a picture, a link to a device) is refused before it fills the memory.
constexpr std::size_t maxSettingsBytes = 1024 * 1024;

// How long a save waits for another game's save of the same file to end before it gives up
// (a save takes milliseconds; the window must not freeze behind a stuck one).
constexpr std::chrono::seconds lockPatience{5};

// A temporary file of a save left this long is taken for one of a game killed while saving,
// and removed by the next save.
constexpr std::chrono::seconds staleTemporaryAge{60};

class SettingsFile {
  public:
    explicit SettingsFile(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const { return path_; }
    // False once the file was found unreadable or not TOML: it is never written then.
    bool writable() const { return writable_; }

    // Reads the file. A missing file gives every default and no problem; one that cannot be
    // read, is not a regular file (a pipe, a device, a folder, also behind a link), is larger
    // than maxSettingsBytes or is not TOML is reported and is never written afterwards. It
    // never waits: a pipe is not opened.
    Loaded load();

    // Sets table.key to value (TOML text) in the file, keeping the rest of it: the new text
    // goes to a temporary file in the same folder, which is flushed to the disk and then
    // renamed over the old one. The folder is made when missing. A file that was not TOML at
    // load, or is not now, is left alone. Reading, editing and renaming hold a lock
    // (flock on ".settings.toml.lock" beside the file), so two games saving at once each
    // keep the other's change; temporary files of saves killed midway are removed then.
    // Returns false with a message when nothing was written.
    bool save(std::string_view table, std::string_view key, std::string_view value,
              std::string& error);

  private:
    std::filesystem::path path_;
    bool writable_ = true;
};

// Writes the text to the path in one step (temporary file, fsync, rename, fsync of the
// folder), keeping the old file's permissions; the old file stays whole on any failure.
bool writeAtomically(const std::filesystem::path& path, std::string_view text, std::string& error);

} // namespace quorvane::settings
