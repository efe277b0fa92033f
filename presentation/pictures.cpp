/*
 * Fills the Pictures slots from one catalogue through member pointers, picks the English or
 * Russian name of a picture with words, and loads one picture by finding its bytes and decoding
 * them, naming the picture in every error it throws.
 */
#include "presentation/pictures.h"

#include <string>

namespace quorvane {

// The entries are in load order: Painter::loadPictures loads indices 0 to 6, clears the overlay,
// then loads 7 to 22.
const CatalogueEntry pictureCatalogue[23] = {
    {"MENU", &Pictures::menu},
    {"menuramka", &Pictures::menuFrame},
    {"menuramkamaska", &Pictures::menuFrameMask},
    {"help", &Pictures::help},
    {"shapka", &Pictures::header},
    {"kubok", &Pictures::cup},
    {"kubokMaska", &Pictures::cupMask},
    {"bomber1", &Pictures::player1Sheet},
    {"bomber1mask", &Pictures::player1SheetMask},
    {"bomber2", &Pictures::player2Sheet},
    {"bomber2mask", &Pictures::player2SheetMask},
    {"bomba", &Pictures::bomb},
    {"bombamask", &Pictures::bombMask},
    {"fire", &Pictures::flames},
    {"fon", &Pictures::background},
    {"block", &Pictures::wall},
    {"kirpich", &Pictures::brick},
    {"bonusB", &Pictures::bonusBomb},
    {"bonusF", &Pictures::bonusFire},
    {"b1boom", &Pictures::player1Death},
    {"b1boomMask", &Pictures::player1DeathMask},
    {"b2boom", &Pictures::player2Death},
    {"b2boomMask", &Pictures::player2DeathMask},
};

std::string pictureNameIn(Language language, std::string_view name, const PictureFinder& find) {
    // With "help", "help_en" is returned only if a finder is set and finds it; otherwise "help"
    // itself.
    if (language == Language::english && find) {
        std::string english = std::string(name) + std::string(englishSuffix);
        if (!find(english).empty())
            return english;
    }
    return std::string(name);
}

Picture loadPicture(const PictureFinder& find, const BitmapDecoder& decode, std::string_view name) {
    // A null finder counts as finding nothing, so it throws the missing-picture error below.
    const std::span<const unsigned char> bytes =
        find ? find(name) : std::span<const unsigned char>{};
    if (bytes.empty())
        throw PictureError("picture '" + std::string(name) + "' is missing");
    try {
        return decode(bytes);
    } catch (const PictureError& e) {
        throw PictureError("picture '" + std::string(name) + "': " + e.what());
    }
}

} // namespace quorvane
