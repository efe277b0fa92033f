// Every word the game shows outside its pictures (the window's caption, the boxes), one table
// per language: words_ru.cpp and words_en.cpp. A word with parameters holds placeholders,
// {1} to {9}, that Words::operator() fills. Standard error keeps its own English lines; where
// a text goes both there and on screen, the English table words it for standard error.
#pragma once

#include "text/language.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvane {

enum class Word {
    // The caption after the game's name while a replay is watched: {1} the file's name.
    replayCaption,
    replayEnded,  // added to the caption: the replay has played to its end
    replayPaused, // ... Space has paused it
    replayFast,   // ... the right arrow held plays it four times as fast

    // The caption during online play.
    onlineWaiting,    // the host before the connection starts
    onlineConnecting, // the joiner, likewise
    onlineGiveUp,     // added while waiting or connecting: Esc gives up
    onlineStalled,    // the match stands still waiting for the other machine
    // {1}: where the host listens (listenEveryInterface or listenAt) or whom the joiner calls.
    onlineWaitingOn,
    onlineWaitingTurnedAway,
    onlineConnectingTo,
    onlinePlayingAs,      // {1}: 1 or 2
    listenEveryInterface, // {1}: the port
    listenAt,             // {1}: the address, {2}: the port

    // Why an online match ended (the caption, the end's box).
    onlineWon,        // {1} the winner, {2} its rounds, {3} the other's
    onlineGivenUp,    // {1} the player who left for the menu
    onlinePeerLeft,   //
    onlinePeerSilent, // {1}: seconds
    onlineConnectionLost,
    onlineDesync, // {1}: the frame whose check differed
    onlineBadPeer,
    onlineYouLeft,
    onlineNetworkNotStarted,
    onlineCannotListen, // {1}: where
    onlineIpv6,
    onlineNoAddressFor, // {1}: the name
    onlineAddressMissing,
    onlineNoConnection,
    onlineNoConnectionTo, // {1}: where
    onlineLookupTooLong,  // {1}: where
    onlineVersions,       // {1} our version, {2} our protocol, {3} theirs, {4} their protocol
    onlineHostBusy,       // {1}: where
    onlineNotThisGame,    // {1}: where
    onlineOtherVersion,   // {1}: where, {2}: our version
    onlineNoAnswer,       // {1}: where
    onlinePeerSawDesync,
    onlineBoxCaption, // {1}: the game's name and version
    // After a won match: the panel's keys (and the caption's), the series ({1} this machine's
    // player's matches, {2} the other's), what each side asked for, and how it ended.
    onlineRematchKeys,
    onlineSeries,
    onlineYouAskKeep,
    onlineYouAskSwap,
    onlinePeerAsksKeep,
    onlinePeerAsksSwap,
    onlineHostDecides,
    onlineRematchRefused,
    onlinePeerToMenu,
    // The connection's quality: the host measuring it before the match; the caption's
    // indicator ({1} round trip in ms, {2} loss in percent); the numbers on demand ({1} round
    // trip, {2} jitter, {3} loss, {4} input delay, in ms or percent); standard error's line
    // when the host's delay overrules the joiner's fixed one ({1} the host's, {2} ours, in ms).
    onlineMeasuring,
    onlinePing,
    onlinePingLoss,
    onlineQualityDetails,
    onlineDelayOverruled,

    // The sounds that could not be prepared: the box's caption ({1} the game's name and
    // version), the failure ({1} the audio system's reason; {1} the sound's name and {2} the
    // reason), and the sentence after it.
    soundBoxCaption,
    soundNoDevice,
    soundNoMixer,
    soundCannotOpen,
    soundMissing,
    soundCannotRead,
    soundCannotLoad,
    soundGoesOn,

    // Notices, a band on the picture for a few seconds: the mute; a pad plugged in ({1} its
    // name, {2} the player it plays for), waiting (both players have one) or pulled out; a
    // settings file that cannot be read, or holds a value the game does not take ({1} its
    // line); a replay that could not be written; an update ({1} the page's version).
    noticeSoundOff,
    noticeSoundOn,
    noticePadPlays,
    noticePadWaits,
    noticePadUnplugged,
    noticeSettingsUnread,
    noticeSettingsUnreadLine,
    noticeSettingsValue,
    noticeReplayNotWritten,
    // A replay chosen on the menu that cannot be played (standard error says why).
    noticeReplayUnreadable,
    noticeUpdate,
    // The online screen: its title, hosting ({1}: the port), joining by an address typed,
    // an address refused, its keys.
    onlinePageTitle,
    onlinePageHost,
    onlinePageHostHint,
    onlinePageJoin,
    onlinePageJoinHint,
    onlinePageBadAddress,
    onlinePageBadCode,
    onlinePageGames,
    onlinePageNoGames,
    onlinePageKeys,
    // The host's screen while it waits: someone joining or not; the router asked ({1}: the
    // port), the join code ({1}), the internet address ({1} address:port, {2} the protocol);
    // why the router did not forward the port and what to do ({1}: the port); the addresses on
    // this network; the way out.
    hostWaiting,
    hostJoining,
    hostRouterOpening,
    hostJoinCode,
    hostInternetAddress,
    hostRouterNoAnswer,
    hostRouterRefused,
    hostRouterNoPublicAddress,
    hostRouterAdvice,
    hostLocalAddresses,
    hostLocalJoin,
    hostCancel,
    // The caption while a round's banner waits for Enter: the next round follows.
    roundNextCaption,
    // The end of a local match: the winner ({1}: 1 or 2) or the computer, the score ({1}: the
    // winner's rounds, a colon, the other's), the match's length ({1}: m:ss), the keys that
    // lead on (on the panel and in the caption).
    resultPlayerWins,
    resultComputerWins,
    resultScore,
    resultTime,
    resultKeys,
    // The main menu: the line under its computer entry ({1}: the level's word) and the levels.
    menuComputerLevel,
    menuLevelEasy,
    menuLevelNormal,
    menuLevelHard,
    // The help: the caption on its first page (the picture of the controls) and its second (every
    // key); the second page's title, a player's keys ({1}: 1 or 2, {2}: the keys), the bomb in
    // that list ({1}: its keys' names), the pads and the other keys, a line each, the way back.
    helpCaptionControls,
    helpCaptionAllKeys,
    helpAllKeysTitle,
    helpPlayerKeys,
    helpKeyBomb,
    helpPadRun,
    helpPadButtons,
    helpEsc,
    helpEnter,
    helpF10,
    helpFullscreen,
    helpMute,
    helpRematch,
    helpComputer,
    helpPageBack,
    // The replays page: its title; the list empty; a side of a replay (a player at this
    // machine, {1}: 1 or 2; a pad, likewise; the computer, its level not named or at a level;
    // online: this machine's side, the other, either when the replay does not say; a side not
    // known); a replay cut short, one that cannot be read; a replay's length ({1}: m:ss); the
    // keys; the question before a deletion and a deletion that failed.
    replaysTitle,
    replaysNone,
    replaysPlayer,
    replaysPad,
    replaysComputer,
    replaysComputerEasy,
    replaysComputerNormal,
    replaysComputerHard,
    replaysYou,
    replaysOnlineOpponent,
    replaysOnlinePlayer,
    replaysUnknownSide,
    replaysCutShort,
    replaysBroken,
    replaysLength,
    replaysKeys,
    replaysDeleteQuestion,
    replaysDeleteFailed,
    // On the picture while a replay is watched: paused, four times as fast, ended.
    watchPaused,
    watchFast,
    watchEnded,
    // The options screen: its title, each row's label and values ({1} a player, {2} a
    // control; a pad's name; a number), the hints at its foot, the rebinding's prompt and why a
    // key is refused ({1} the key's name; {2} and {3} the player and control that have it).
    // languageName: the table's own language, by its own name.
    optionsTitle,
    languageName,
    optionsLanguage,
    optionsComputerLevel,
    levelEasy,
    levelNormal,
    levelHard,
    optionsPlayerKey,
    controlUp,
    controlDown,
    controlLeft,
    controlRight,
    controlBomb,
    optionsPad,
    padInOrder,
    padAbsent,
    optionsVolume,
    optionsSound,
    valueOn,
    valueOff,
    optionsScale,
    optionsFullscreen,
    optionsFit,
    fitSharp,
    fitWhole,
    optionsInputDelay,
    valueMilliseconds,
    valueAutomatic, // the input delay chosen from the measured round trip
    optionsUpdateCheck,
    optionsReplaysKept,
    optionsReplaysNone,
    optionsHintKey,
    optionsHintValue,
    rebindPrompt,
    rebindCancel,
    keyRefusedPauses,
    keyRefusedChooses,
    keyRefusedLeaves,
    keyRefusedFullscreen,
    keyRefusedMutes,
    keyRefusedMenu,
    keyRefusedTaken,
    keyRefusedUnnamed,
    // The update check's question: {1} the page's version; its box's caption and buttons.
    updateQuestion,
    updateCaption,
    yes,
    no,
    ok,
    // Why watching a host's matches ended: the seats taken ({1}: where), the versions ({1} ours,
    // {2} our protocol, {3} the host's, {4} its protocol), the host gone, silent ({1}: seconds),
    // the connection lost, the host's messages refused.
    spectatorHostBusy,
    spectatorVersions,
    spectatorHostLeft,
    spectatorHostSilent,
    spectatorConnectionLost,
    spectatorBadHost,
    // Watching a friend's match: the caption while calling the host ({1}: where), while
    // waiting for its match, and while watching ({2} the match's number, {3} the seconds
    // behind the players); the caption's Esc; the band over the help picture while it waits;
    // the numbers Tab shows ({1} frames shown, {2} received, {3} seconds behind); the games
    // over. The online screen's keys for watching; the host's panel and caption: {1} spectators.
    watchCalling,
    watchWaitingForMatch,
    watchWatching,
    watchLeaveKey,
    watchBand,
    watchNumbers,
    watchSeriesOver,
    onlinePageWatchKeys,
    hostSpectators,
    // The online screen: a found game's round trip ({1}: milliseconds), the games joined
    // lately, the keys while one of them is chosen; the joiner's caption once the link is
    // measured ({1}: the round trip in milliseconds, {2}: the loss in percent).
    onlinePageRoundTrip,
    onlinePageRecent,
    onlinePageRecentKeys,
    onlineJoiningLink,
};

inline constexpr int wordCount = static_cast<int>(Word::onlineJoiningLink) + 1;

// How many parameters a word takes: it holds {1} to {n}, each at least once, and no other.
int parametersOf(Word word);

// The pattern with {1} to {9} replaced by the arguments (a placeholder without one stays as
// it is); the rest is copied.
std::string fillPlaceholders(std::string_view pattern,
                             std::initializer_list<std::string_view> args);

class Words {
  public:
    constexpr Words(Language language, std::string_view (*table)(Word))
        : language_(language), table_(table) {}
    Language language() const { return language_; }
    // The word as the table holds it, placeholders and all.
    std::string_view operator[](Word word) const { return table_(word); }
    // The word with its parameters filled.
    std::string operator()(Word word, std::initializer_list<std::string_view> args = {}) const {
        return fillPlaceholders(table_(word), args);
    }

  private:
    Language language_;
    std::string_view (*table_)(Word);
};

const Words& wordsFor(Language language);

// The tables themselves (words_ru.cpp, words_en.cpp).
std::string_view russianWord(Word word);
std::string_view englishWord(Word word);

} // namespace quorvane
