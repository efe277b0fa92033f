// The pages' tests: what a page draws with, from the game's own embedded pictures and font, as
// the app hands it (App::overlayArt), in either language.
#pragma once

#include "app/page.h"
#include "assets/assets.h"
#include "platform/bitmap.h"
#include "presentation/pictures.h"

#include <map>
#include <string>

namespace quorvane::app::testing {

inline PictureFinder embeddedFinder() {
    return [](std::string_view name) { return assets::find(name); };
}

inline const TextFont& embeddedFont() {
    static const TextFont font = TextFont::load(embeddedFinder(), decodeBitmap);
    return font;
}

// A picture by the name the game shows in that language, decoded once.
inline const Picture& embeddedPicture(Language language, std::string_view name) {
    static std::map<std::string, Picture, std::less<>> loaded;
    const std::string shown = pictureNameIn(language, name, embeddedFinder());
    auto found = loaded.find(shown);
    if (found == loaded.end())
        found = loaded.emplace(shown, loadPicture(embeddedFinder(), decodeBitmap, shown)).first;
    return found->second;
}

inline OverlayArt embeddedArt(Language language) {
    return OverlayArt{embeddedFont(), wordsFor(language), language,
                      [language](std::string_view name) -> const Picture& {
                          return embeddedPicture(language, name);
                      }};
}

// The rectangle's pixels that differ between two pictures of the same size.
struct Changed {
    int count = 0;
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};
inline Changed changedPixels(const Picture& a, const Picture& b) {
    Changed changed;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.at(x, y) != b.at(x, y)) {
                ++changed.count;
                changed.left = std::min(changed.left, x);
                changed.right = std::max(changed.right, x);
                changed.top = std::min(changed.top, y);
                changed.bottom = std::max(changed.bottom, y);
            }
    return changed;
}

} // namespace quorvane::app::testing
