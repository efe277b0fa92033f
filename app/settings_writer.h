// The changes the player makes in the game, written to the settings file one value at a time
// (the player's text around them kept): the window's scale, fullscreen, the mute, player 2's
// kind and the computer's level. A write that fails is told once per run; a file that could
// not be read at the start was told then and is never written.
#pragma once

#include "settings/settings.h"
#include "settings/settings_file.h"

#include <iosfwd>
#include <string>
#include <string_view>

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

  private:
    void save(std::string_view table, std::string_view key, const std::string& value);

    settings::SettingsFile* file_;
    std::ostream& err_;
    bool reported_ = false;
};

} // namespace quorvane::app
