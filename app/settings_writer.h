// The changes the player makes in the game, written to the settings file one value at a time
// (the player's text around them kept): the window's scale, fullscreen, the mute, player 2's
// kind and the computer's level, and everything the options screen changes. Each value is
// written under the table and name the settings reader takes it from (settings.h), so it
// reads back as it was saved. A write that fails is told once per run; a file that could not
// be read at the start was told then and is never written.
#pragma once

#include "settings/settings.h"
#include "settings/settings_file.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::app {

class SettingsWriter {
  public:
    // `file`: none, the game writes nothing.
    SettingsWriter(settings::SettingsFile* file, std::ostream& err) : file_(file), err_(err) {}

    void saveScale(int scale) { save("window", "scale", settings::tomlValue(scale)); }
    void saveFullscreen(bool on) { save("window", "fullscreen", settings::tomlValue(on)); }
    void saveMute(bool on) { save("sound", "mute", settings::tomlValue(on)); }
    void saveComputerPlays(bool plays) { save("computer", "player2", settings::tomlValue(plays)); }
    void saveComputerLevel(settings::ComputerLevel level) {
        save("computer", "level", settings::tomlValue(level));
    }
    void saveLanguage(Language language) {
        save("game", "language", settings::tomlValue(language));
    }
    void saveFit(settings::WindowFit fit) { save("window", "fit", settings::tomlValue(fit)); }
    void saveVolume(int volume) { save("sound", "volume", settings::tomlValue(volume)); }
    void saveUpdateCheck(bool on) { save("update", "check", settings::tomlValue(on)); }
    void saveReplaysKept(int keep) { save("replays", "keep", settings::tomlValue(keep)); }
    // Ticks, or settings::autoInputDelay.
    void saveInputDelay(int ticks) {
        save("online", "input_delay", settings::inputDelayValue(ticks));
    }
    // The games last joined, newest first (settings::withRecentGame made the list).
    void saveRecentGames(const std::vector<std::string>& entries) {
        save("online", "recent", settings::tomlValue(entries));
    }
    // The keys of player 1's or 2's control (index in settings::controlNames), by name.
    void saveKeys(int player, int control, const std::vector<std::string>& names) {
        save("keys.player" + std::to_string(player), settings::controlNames[control],
             settings::tomlValue(names));
    }
    // The pad fixed to player 1 or 2 by name; empty: pads in the order they connect.
    void savePad(int player, std::string_view name) {
        save("pads", "player" + std::to_string(player), settings::tomlValue(name));
    }

  private:
    void save(std::string_view table, std::string_view key, const std::string& value);

    settings::SettingsFile* file_;
    std::ostream& err_;
    bool reported_ = false;
};

} // namespace quorvane::app
