// The settings file on disk: where it is, reading it at start, and writing a changed value
// back so that nothing is ever half written.
#pragma once

#include "settings.h"

#include <filesystem>
#include <string>

namespace quorvane::settings {

// $XDG_CONFIG_HOME/quorvane/settings.toml, or ~/.config/quorvane/settings.toml when that is
// unset, empty or not an absolute path. Empty when neither gives a folder.
std::filesystem::path settingsPath(const char* xdgConfigHome, const char* home);
std::filesystem::path settingsPathFromEnvironment();

class SettingsFile {
  public:
    explicit SettingsFile(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const { return path_; }
    // False once the file was found unreadable or not TOML: it is never written then.
    bool writable() const { return writable_; }

    // Reads the file. A missing file gives every default and no problem; one that cannot be
    // read, or is not TOML, is reported and is never written afterwards.
    Loaded load();

    // Sets table.key to value (TOML text) in the file, keeping the rest of it: the new text
    // goes to a temporary file in the same folder, which is flushed to the disk and then
    // renamed over the old one. The folder is made when missing. A file that was not TOML at
    // load, or is not now, is left alone. Returns false with a message when nothing was
    // written.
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
