// Short news on the picture itself: a band at the picture's foot (over the arena's outer wall
// row, which no player walks on) for a few seconds (the mute
// switched, a pad connected or pulled out, a settings file that could not be read, an update
// available, a replay that could not be written). One at a time: a newer one takes the band.
// The picture the screens drew is left alone; the band goes onto a copy of it (drawNotice).
#pragma once

#include "presentation/picture.h"
#include "presentation/text_font.h"
#include "settings/settings.h"
#include "text/words.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::app {

class Notices {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds shownFor{3000};

    void show(std::string text, Clock::time_point now);
    // The notice shown at `now`, if any.
    const std::string* shown(Clock::time_point now) const;
    // When the notice shown goes, if one is.
    std::optional<Clock::time_point> endsAt() const;
    // Forgets a notice whose time is over; true when one went (the picture needs drawing
    // again without it).
    bool expire(Clock::time_point now);

  private:
    std::string text_;
    std::optional<Clock::time_point> until_;
};

// The notice's lines: the text broken between words to fit `width` pixels, at most two lines,
// the second cut with an ellipsis when the text is longer still.
std::vector<std::string> noticeLines(const TextFont& font, std::string_view text, int width);

// What the settings file's problems say on the picture, if anything: a file that could not be
// read (with the line, when it is not TOML), or a value the game did not take (its line).
std::optional<std::string> settingsNotice(const settings::Loaded& loaded, const Words& words);

// Draws the band with the text onto the picture's foot.
void drawNotice(Picture& picture, const TextFont& font, std::string_view text);

} // namespace quorvane::app
