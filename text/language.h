// The languages the game speaks on screen, and the one a player's locale asks for.
#pragma once

#include <optional>
#include <string_view>

namespace quorvane {

// Russian is the game's own language: its pictures and words were made in it first.
enum class Language { russian, english };

// "ru" or "en", as the settings write a language.
std::string_view languageCode(Language language);
std::optional<Language> languageOfCode(std::string_view code);

// The language a locale asks for, from LC_ALL, LC_MESSAGES and LANG (nullptr: not set), the
// first one set and not empty deciding, as the C library does for messages: Russian for a
// Russian locale ("ru", "ru_RU.UTF-8", "ru_UA@..."), and for none at all, "C" or "POSIX" (the
// game's own language); English for any other.
Language languageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);

} // namespace quorvane
