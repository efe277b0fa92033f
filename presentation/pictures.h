// The game's picture set: finding the embedded bitmaps and the catalogue that
// `Painter::loadPictures` fills.
#pragma once

#include "presentation/picture.h"
#include "text/language.h"

#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvane {

// A picture that is missing or cannot be decoded. Every picture ships inside the program, so
// this means a broken build, not a runtime condition.
class PictureError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Finds the bytes of a named bitmap without regard to case; an empty span when there is none.
using PictureFinder = std::function<std::span<const unsigned char>(std::string_view name)>;

// Turns the bytes of a bitmap file into a picture; throws PictureError. The platform's decoder
// does it for the game.
using BitmapDecoder = std::function<Picture(std::span<const unsigned char> bytes)>;

// Finds and decodes one named picture. Throws PictureError naming the picture.
Picture loadPicture(const PictureFinder& find, const BitmapDecoder& decode, std::string_view name);

// The pictures that carry words. Each is drawn in Russian under its own name and in English
// under the same name followed by englishSuffix ("MENU_en"), at the same size.
inline constexpr const char* picturesWithWords[] = {"MENU", "help", "pausa", "ozhidanie",
                                                    "glavnoe"};
inline constexpr std::string_view englishSuffix = "_en";

// The name of the picture to show for `name` in `language`: the English one where `find` has
// it, the Russian one (`name` itself) otherwise.
std::string pictureNameIn(Language language, std::string_view name, const PictureFinder& find);

// The pictures, named as the drawing steps use them. Catalogue pictures never change once
// loaded; `overlay` is reloaded with `pausa` or `winRaund` whenever one of them is shown,
// and `backBuffer` is the off-screen surface the frames are built in.
struct Pictures {
    Picture menu;
    Picture menuFrame;
    Picture menuFrameMask;
    Picture help;
    Picture header;
    Picture cup;
    Picture cupMask;
    Picture overlay;
    Picture player1Sheet;
    Picture player1SheetMask;
    Picture player2Sheet;
    Picture player2SheetMask;
    Picture bomb;
    Picture bombMask;
    Picture flames;
    Picture background;
    Picture wall;
    Picture brick;
    Picture bonusBomb;
    Picture bonusFire;
    Picture player1Death;
    Picture player1DeathMask;
    Picture player2Death;
    Picture player2DeathMask;
    Picture backBuffer;
};

// The catalogue's pictures in the order they are loaded, with where each one goes.
struct CatalogueEntry {
    const char* name;
    Picture Pictures::*slot;
};
extern const CatalogueEntry pictureCatalogue[23];

} // namespace quorvane
