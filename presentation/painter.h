// Everything the game draws: the arena frame of every tick, the header band, the menu and
// help screens, the pause band and the round banners, built in `backBuffer` and put on the
// window's picture surface `image`.
//
// The painter only draws. It reads the match state it is given and never writes it (the rules
// make the walk-frame wrap and the death countdown before they ask for a frame). Showing
// `image` on the screen is the window's business: every drawing step ends by calling
// `present`.
#pragma once

#include "presentation/clock_text.h"
#include "presentation/picture.h"
#include "presentation/pictures.h"
#include "rules/match_state.h"
#include "rules/rules.h"

#include <functional>
#include <optional>
#include <string_view>

namespace quorvane {

class Painter {
  public:
    static constexpr int imageWidth = 304; // the window's client area
    static constexpr int imageHeight = 364;
    static constexpr int arenaTop = 30; // arena pixel (x, y) shows at window (x, y + 30)
    static constexpr int clockX = 143;  // top-left corner of the clock text
    static constexpr int clockY = 6;

    // `decode` turns bitmap files into pictures; `find` looks up the embedded bitmaps by name,
    // the game's own pictures by default.
    Painter(const MatchState& state, BitmapDecoder decode, PictureFinder find = defaultFinder());

    // From now on the painter draws this state (another mode's picture); taken into account
    // at the next drawing.
    void follow(const MatchState& state) { st_ = &state; }

    // Window creation: the 23 pictures of the catalogue in order (those with words in the
    // painter's language), the empty overlay, the 400 x 400 back buffer and the clock's font.
    // Throws PictureError when a picture is missing or broken.
    void loadPictures();
    // Loads `pausa` or `winRaund` (in the painter's language) into the overlay slot, replacing
    // what it held.
    void loadOverlay(std::string_view name);

    // The language of the pictures with words (pictures.h): the English picture where there
    // is one, the Russian one otherwise. Russian until told otherwise. Taken into account at
    // the next drawing: a picture drawn in another language is loaded again then (a switch
    // shows at once when the caller redraws).
    void setLanguage(Language language) { language_ = language; }
    Language language() const { return language_; }

    // While an online game waits for the other player, the help picture says so at its foot
    // (`ozhidanie`: "waiting for the opponent", "Esc cancels") in place of its way back to the
    // menu. Taken into account at the next drawing of the help picture; loaded at the first
    // use.
    void showWaiting(bool waiting);

    // The drawing steps.
    void composeFrame();
    void drawHeader();
    void drawMenuOrHelp();
    void drawPauseBand();
    void drawRoundBanner(Banner banner);

    // The window's picture surface: white until the first drawing.
    Picture image{imageWidth, imageHeight, white};
    Pictures pics;
    ClockFont clockFont;
    // Shows image on the screen; called once at the end of every drawing step.
    std::function<void()> present;

    static PictureFinder defaultFinder();

  private:
    struct CellTile;
    CellTile cellTile(int r, int c, int f) const;
    void drawCell(int r, int c, int f);
    void drawArenaCells();
    void drawClock();
    void show();
    // Loads the picture with words `name` into `slot` unless it holds it in the painter's
    // language already (`shownIn`: the language it was loaded in, nothing while empty).
    void loadWithWords(Picture& slot, std::optional<Language>& shownIn, std::string_view name);

    const MatchState* st_;
    BitmapDecoder decode_;
    PictureFinder find_;
    // How far right the clock's box reaches since the header was last cleared: a narrower
    // text widens its trailing blank up to there, so no old digit is left standing.
    int clockReach_ = 0;
    Language language_ = Language::russian;
    // The languages of pics.menu and pics.help: pictures put there by hand count as Russian.
    std::optional<Language> menuIn_ = Language::russian;
    std::optional<Language> helpIn_ = Language::russian;
    bool waiting_ = false;
    Picture waitingBand_;
    std::optional<Language> waitingBandIn_;
};

} // namespace quorvane
