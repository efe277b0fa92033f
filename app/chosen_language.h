// The language of every word the game shows: the settings' choice, else the locale's.
#pragma once

#include "settings/settings.h"
#include "text/language.h"

namespace quorvane::app {

// settings.language when set; else languageOfLocale over the environment's LC_ALL,
// LC_MESSAGES and LANG. Read once at start; a later choice is the caller's to apply.
Language chosenLanguage(const settings::Settings& settings);

} // namespace quorvane::app
