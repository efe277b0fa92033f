/*
 * Picks the game's language: the settings' explicit choice wins, otherwise the locale environment
 * variables decide.
 */
#include "app/chosen_language.h"

#include <cstdlib>

namespace quorvane::app {

Language chosenLanguage(const settings::Settings& settings) {
    if (settings.language)
        return *settings.language;
    return languageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

} // namespace quorvane::app
