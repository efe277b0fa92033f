/*
 * Converts between the two languages and their settings codes, and picks a language from the first
 * locale variable that is set and not empty.
 */
#include "text/language.h"

namespace quorvane {

std::string_view languageCode(Language language) {
    return language == Language::russian ? "ru" : "en";
}

std::optional<Language> languageOfCode(std::string_view code) {
    if (code == "ru")
        return Language::russian;
    if (code == "en")
        return Language::english;
    return std::nullopt;
}

Language languageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    std::string_view locale;
    for (const char* value : {lcAll, lcMessages, lang}) {
        if (value != nullptr && *value != '\0') {
            locale = value;
            break;
        }
    }
    // An empty, C or POSIX locale, with or without a code set such as "C.UTF-8", gives Russian;
    // "Creole" does not match, since only "C." is checked as a prefix.
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.") ||
        locale.starts_with("POSIX."))
        return Language::russian;
    // The language is the locale's first part, before its territory, code set or modifier.
    const std::string_view name = locale.substr(0, locale.find_first_of("_.@"));
    // "ru_RU.UTF-8" is cut to "ru" and gives Russian, while "rus" or "ru-RU" stay whole and give
    // English.
    return name == "ru" ? Language::russian : Language::english;
}

} // namespace quorvane
