/*
 * Gives each word a parameter count, fills numbered placeholders in a pattern, and returns the
 * word table for a language. parametersOf returns 0 to 4 per word, and 0 for every word it does
 * not name. fillPlaceholders works on any pattern and argument list. wordsFor returns one of two
 * constant tables built from russianWord and englishWord.
 */
#include "text/words.h"

namespace quorvane {

int parametersOf(Word word) {
    switch (word) {
    case Word::replayCaption:
    case Word::onlineWaitingOn:
    case Word::onlineWaitingTurnedAway:
    case Word::onlineConnectingTo:
    case Word::onlinePlayingAs:
    case Word::listenEveryInterface:
    case Word::onlineGivenUp:
    case Word::onlinePeerSilent:
    case Word::onlineDesync:
    case Word::onlineCannotListen:
    case Word::onlineNoAddressFor:
    case Word::onlineNoConnectionTo:
    case Word::onlineLookupTooLong:
    case Word::onlineHostBusy:
    case Word::onlineNotThisGame:
    case Word::onlineNoAnswer:
    case Word::onlineBoxCaption:
    case Word::soundBoxCaption:
    case Word::soundNoDevice:
    case Word::soundNoMixer:
    case Word::soundCannotOpen:
    case Word::soundMissing:
    case Word::updateQuestion:
    case Word::noticePadWaits:
    case Word::noticePadUnplugged:
    case Word::noticeSettingsUnreadLine:
    case Word::noticeSettingsValue:
    case Word::noticeUpdate:
    case Word::resultPlayerWins:
    case Word::resultScore:
    case Word::resultTime:
    case Word::menuComputerLevel:
    case Word::helpKeyBomb:
    case Word::replaysPlayer:
    case Word::replaysPad:
    case Word::replaysLength:
    case Word::optionsPad:
    case Word::padAbsent:
    case Word::valueMilliseconds:
    case Word::onlinePing:
    case Word::keyRefusedPauses:
    case Word::keyRefusedChooses:
    case Word::keyRefusedLeaves:
    case Word::keyRefusedFullscreen:
    case Word::keyRefusedMutes:
    case Word::keyRefusedMenu:
    case Word::onlinePageHostHint:
    case Word::hostRouterOpening:
    case Word::hostJoinCode:
    case Word::hostRouterAdvice:
    case Word::spectatorHostBusy:
    case Word::spectatorHostSilent:
    case Word::watchCalling:
    case Word::watchWaitingForMatch:
    case Word::hostSpectators:
    case Word::onlinePageRoundTrip:
        return 1;
    case Word::listenAt:
    case Word::hostInternetAddress:
    case Word::onlineSeries:
    case Word::onlineOtherVersion:
    case Word::onlinePingLoss:
    case Word::onlineDelayOverruled:
    case Word::soundCannotRead:
    case Word::soundCannotLoad:
    case Word::noticePadPlays:
    case Word::helpPlayerKeys:
    case Word::optionsPlayerKey:
    case Word::rebindPrompt:
    case Word::onlineJoiningLink:
        return 2;
    case Word::onlineWon:
    case Word::keyRefusedTaken:
    case Word::watchWatching:
    case Word::watchNumbers:
        return 3;
    case Word::onlineVersions:
    case Word::onlineQualityDetails:
    case Word::spectatorVersions:
        return 4;
    // Every word not named above, and any Word value with no case here, counts as taking none.
    default:
        return 0;
    }
}

// Replaces each {1} to {9} with the matching argument, counted from one. A placeholder numbered
// past the argument count is copied as it stands, and so are {0}, a two-digit {10} and an unclosed
// brace. Arguments are inserted as they are and never rescanned, so a "{1}" inside an argument
// stays literal. For example, "{2} of {1}" with ("a", "b") gives "b of a".
std::string fillPlaceholders(std::string_view pattern,
                             std::initializer_list<std::string_view> args) {
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // The check i + 2 < size keeps the closing brace inside the pattern, so "{1" at the very
        // end is copied as text.
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 1] >= '1' &&
            pattern[i + 1] <= '9' && pattern[i + 2] == '}') {
            const std::size_t n = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (n < args.size()) {
                text.append(*(args.begin() + n));
                // Skips the digit and the brace; with the loop's ++i, the scan goes on after the
                // placeholder.
                i += 2;
                continue;
            }
        }
        text.push_back(pattern[i]);
    }
    return text;
}

const Words& wordsFor(Language language) {
    // Both tables are constant statics that live for the whole program, so the returned reference
    // stays valid; any Language other than russian gets the English table.
    static constexpr Words russian(Language::russian, russianWord);
    static constexpr Words english(Language::english, englishWord);
    return language == Language::russian ? russian : english;
}

} // namespace quorvane
