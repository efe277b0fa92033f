// The app's own screens above the match's: the main menu and what it leads to (the options,
// the recorded replays, the online screen, the list of every key). A page is shown while the
// match's screens stand on their menu; it takes every key and pad press meant for the
// screens and draws the whole picture over the screens' own. The match's screens, and so
// the replays and the simulator, never see a page.
#pragma once

#include "app/input.h"
#include "presentation/picture.h"
#include "presentation/text_font.h"
#include "text/words.h"

#include <functional>
#include <string>
#include <string_view>

namespace quorvane::app {

// What an overlay or a page draws with, in the chosen language.
struct OverlayArt {
    const TextFont& font;
    const Words& words;
    Language language;
    // The game's picture of that name ("MENU", "help", "glavnoe"), the English one where
    // there is one and the language is English; loaded at the first use and kept. Throws
    // PictureError when there is none.
    std::function<const Picture&(std::string_view name)> picture;
};

class Page {
  public:
    virtual ~Page() = default;
    // A press: a key of the keyboard (input.key its physical key, input.screenKey its
    // virtual-key code) or a pad's screen key (input.key unknown). Releases are not sent.
    virtual void key(const KeyInput& input) = 0;
    // Whether the page takes the window's own keys too (M, F11): while a key is being
    // rebound or a field typed in, every key is the page's.
    virtual bool takesEveryKey() const { return false; }
    // Text typed while the page has asked for text (UTF-8).
    virtual void text(const std::string&) {}
    // The whole picture (Painter::imageWidth x imageHeight).
    virtual void draw(Picture& picture, const OverlayArt& art) const = 0;
};

} // namespace quorvane::app
