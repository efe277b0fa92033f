// The English words: short and plain.
#include "text/words.h"

namespace quorvane {

// Looks up the English pattern with one switch; each case returns a string literal, which has
// static storage, so the returned view stays valid for the whole run. Placeholders such as {1}
// stay in place: Words::operator() passes the pattern to fillPlaceholders, and Words::operator[]
// hands it out untouched. A pattern split over two lines is two adjacent literals, which the
// language joins into one.
std::string_view englishWord(Word word) {
    switch (word) {
    // The replay caption is built in pieces. This pattern takes the file's name, and the three
    // words after it begin with a space because they are appended to it: for a.rep, filling gives
    // "replay a.rep", and adding replayPaused gives "replay a.rep (paused)".
    case Word::replayCaption:
        return "replay {1}";
    case Word::replayEnded:
        return " (end)";
    case Word::replayPaused:
        return " (paused)";
    case Word::replayFast:
        return " (4\u00D7)";

    case Word::onlineWaiting:
        return "Waiting for the other player";
    case Word::onlineConnecting:
        return "Connecting";
    // Begins with a space because it is appended to onlineWaiting or onlineConnecting, e.g.
    // "Connecting (Esc gives up)". onlineStalled carries its own key in parentheses instead.
    case Word::onlineGiveUp:
        return " (Esc gives up)";
    case Word::onlineStalled:
        return "Waiting for the other player (Esc leaves)";
    // For the host, {1} is a filled listen word: listenEveryInterface with "7777" gives "every
    // interface, port 7777", and that text as {1} here gives "Waiting for the other player on
    // every interface, port 7777." The turned-away variant takes the same {1}.
    case Word::onlineWaitingOn:
        return "Waiting for the other player on {1}.";
    case Word::onlineWaitingTurnedAway:
        return "Waiting for the other player on {1}; a game of another version was turned away.";
    case Word::onlineConnectingTo:
        return "Connecting to {1}.";
    case Word::onlinePlayingAs:
        return "Playing online as player {1}.";
    // These are lower-case fragments without a full stop, meant to stand inside another word's
    // {1}. listenAt takes the address and the port as two separate parameters.
    case Word::listenEveryInterface:
        return "every interface, port {1}";
    case Word::listenAt:
        return "{1}, port {2}";

    case Word::onlineRematchKeys:
        return "R: rematch, S: rematch with sides swapped, Enter: menu";
    // {1} counts this machine's player's matches and {2} the other's: "2" and "1" give "Series:
    // you 2, the other player 1".
    case Word::onlineSeries:
        return "Series: you {1}, the other player {2}";
    case Word::onlineYouAskKeep:
        return "You ask for a rematch; waiting for the other player.";
    case Word::onlineYouAskSwap:
        return "You ask for a rematch with sides swapped; waiting for the other player.";
    case Word::onlinePeerAsksKeep:
        return "The other player asks for a rematch.";
    case Word::onlinePeerAsksSwap:
        return "The other player asks for a rematch with sides swapped.";
    case Word::onlineHostDecides:
        return "You asked differently: the host's choice counts.";
    case Word::onlineRematchRefused:
        return "The other player has declined the rematch.";
    case Word::onlinePeerToMenu:
        return "The other player has gone back to the menu.";

    // Arguments are matched by number: ("2", "3", "1") gives "Player 2 has won the match, 3 rounds
    // to 1."
    case Word::onlineWon:
        return "Player {1} has won the match, {2} rounds to {3}.";
    case Word::onlineGivenUp:
        return "Player {1} has given the match up.";
    case Word::onlinePeerLeft:
        return "The other player has left the match.";
    // {1} is a count of seconds: "10" gives "Nothing has come from the other player for 10
    // seconds; the match has stopped." Several reasons here close with that clause;
    // onlinePeerLeft, onlineYouLeft and onlineGivenUp do not.
    case Word::onlinePeerSilent:
        return "Nothing has come from the other player for {1} seconds; the match has stopped.";
    case Word::onlineConnectionLost:
        return "The connection to the other player was lost; the match has stopped.";
    // {1} is the frame number whose check differed: "1234" gives "... (the check of frame 1234
    // differs); the match has stopped."
    case Word::onlineDesync:
        return "The two machines no longer agree on the match (the check of frame {1} "
               "differs); the match has stopped.";
    case Word::onlineBadPeer:
        return "The other side keeps sending packets this game cannot accept; the match has "
               "stopped.";
    case Word::onlineYouLeft:
        return "You have left the match.";
    case Word::onlineNetworkNotStarted:
        return "The network library could not be started.";
    // {1} has the listen words' form, e.g. "Cannot listen on every interface, port 7777: is
    // another program using it?"
    case Word::onlineCannotListen:
        return "Cannot listen on {1}: is another program using it?";
    case Word::onlineIpv6:
        return "IPv6 addresses are not supported: the network library (ENet 1.3.17) speaks "
               "IPv4 only.";
    case Word::onlineNoAddressFor:
        // The escaped quotes put the name that was looked up in quotation marks.
        return "No IPv4 address is known for \"{1}\".";
    case Word::onlineAddressMissing:
        return "The address of the machine to join is missing.";
    case Word::onlineNoConnection:
        return "No network connection could be opened.";
    case Word::onlineNoConnectionTo:
        return "No connection to {1} could be opened.";
    case Word::onlineLookupTooLong:
        return "The address of {1} could not be looked up in time.";
    // The four parameters come in this order: our version, our protocol, theirs, their protocol.
    // spectatorVersions keeps the same order, with the host in place of the other player.
    case Word::onlineVersions:
        return "This game is {1} (protocol {2}); the other player's is {3} (protocol {4}). "
               "Both need the same version.";
    case Word::onlineHostBusy:
        return "The game at {1} already has its second player.";
    case Word::onlineNotThisGame:
        return "The machine at {1} does not answer as this game does.";
    case Word::onlineOtherVersion:
        // {1} is where and {2} this game's own version, so only one version appears here.
        return "The game at {1} is another version than this one ({2}).";
    case Word::onlineNoAnswer:
        return "No answer from {1}.";
    case Word::onlinePeerSawDesync:
        return "The other machine found that the two games no longer agree; the match has "
               "stopped.";
    // {1} is the game's name and version. soundBoxCaption has the same shape, so both captions
    // read "<name and version>: <topic>".
    case Word::onlineBoxCaption:
        return "{1}: online";
    case Word::onlineMeasuring:
        return "A player is joining: measuring the connection.";
    case Word::onlinePing:
        return "ping {1} ms";
    case Word::onlinePingLoss:
        // {1} is the round trip in ms and {2} the loss in percent: "48" and "3" give "ping 48 ms,
        // loss 3%". The % is plain text, because only {1} to {9} are replaced.
        return "ping {1} ms, loss {2}%";
    case Word::onlineQualityDetails:
        // Four numbers: "40", "6", "0", "66" give "round trip 40 ms, jitter 6 ms, loss 0%, input
        // delay 66 ms".
        return "round trip {1} ms, jitter {2} ms, loss {3}%, input delay {4} ms";
    case Word::onlineDelayOverruled:
        // {1} is the host's delay and {2} the one set here: "66" and "50" give "the host's input
        // delay of 66 ms is used; the 50 ms set here is not". It begins in lower case because it
        // is a line for standard error.
        return "the host's input delay of {1} ms is used; the {2} ms set here is not";

    case Word::soundBoxCaption:
        return "{1}: sound";
    // The first three failures take only the audio system's reason. soundCannotRead and
    // soundCannotLoad take the sound's name, then the reason.
    case Word::soundNoDevice:
        return "No sound device could be used: {1}";
    case Word::soundNoMixer:
        return "Cannot load the sound mixer: {1}";
    case Word::soundCannotOpen:
        return "Cannot open the sound device: {1}";
    case Word::soundMissing:
        return "The sound {1} is missing from the program.";
    case Word::soundCannotRead:
        return "Cannot read the sound {1}: {2}";
    case Word::soundCannotLoad:
        return "Cannot load the sound {1}: {2}";
    case Word::soundGoesOn:
        return "The game goes on without sound.";

    case Word::noticeSoundOff:
        // Only the off notice names the key M, which turns the sound back on.
        return "Sound off (M)";
    case Word::noticeSoundOn:
        return "Sound on";
    case Word::noticePadPlays:
        // {1} is the pad's name, shown in quotes, and {2} the player number: "it plays for player
        // 2".
        return "Pad \"{1}\" connected: it plays for player {2}";
    case Word::noticePadWaits:
        return "Pad \"{1}\" connected; it waits: both players have a pad";
    case Word::noticePadUnplugged:
        return "Pad \"{1}\" pulled out";
    case Word::noticeSettingsUnread:
        return "The settings file could not be read; playing with the default settings";
    case Word::noticeSettingsUnreadLine:
        // {1} is the settings file's line number. noticeSettingsUnread is the same text with no
        // line given.
        return "The settings file could not be read (line {1}); playing with the default "
               "settings";
    case Word::noticeSettingsValue:
        return "The settings file holds a value the game does not take (line {1}); its "
               "default is used";
    case Word::noticeReplayNotWritten:
        return "The replay could not be written; the game goes on without recording";
    case Word::noticeReplayUnreadable:
        return "This replay cannot be played: the file is damaged or unreadable";
    case Word::noticeUpdate:
        return "A new version is out: {1}";

    case Word::onlinePageTitle:
        return "Online";
    case Word::onlinePageHost:
        return "Host a game";
    case Word::onlinePageHostHint:
        return "Wait for a player on port {1}";
    case Word::onlinePageJoin:
        return "Join a game by its code or address:";
    case Word::onlinePageJoinHint:
        return "Type the join code or an address";
    case Word::onlinePageBadAddress:
        return "Not an address. Type an IPv4 address or a host name, with :port if needed";
    case Word::onlinePageBadCode:
        return "This join code has a mistake: check it against the host's screen";
    case Word::onlinePageGames:
        return "Games on this network:";
    case Word::onlinePageNoGames:
        return "No game waits on this network";
    case Word::onlinePageKeys:
        return "Enter: choose, Esc: back";

    case Word::hostWaiting:
        return "Waiting for a player";
    case Word::hostJoining:
        return "A player is joining…";
    case Word::hostRouterOpening:
        // {1} is the port: "7777" gives "Asking the router to open UDP port 7777…".
        return "Asking the router to open UDP port {1}…";
    case Word::hostJoinCode:
        return "Join code: {1}";
    case Word::hostInternetAddress:
        // {1} arrives already joined as address:port, and {2} names the protocol the router
        // forwarded the port by.
        return "Internet address: {1} (the router forwards it by {2})";
    case Word::hostRouterNoAnswer:
        // Each of the three router failures names why the port was not forwarded.
        // hostRouterAdvice, filled with the port, says what to do instead.
        return "No router answered the request to open the port.";
    case Word::hostRouterRefused:
        return "The router refused to open the port.";
    case Word::hostRouterNoPublicAddress:
        return "The router has no internet address of its own (another router stands before it).";
    case Word::hostRouterAdvice:
        return "Forward UDP port {1} to this machine in the router, or play over a VPN.";
    case Word::hostLocalAddresses:
        return "On this network:";
    case Word::hostLocalJoin:
        return "Players on this network can join at:";
    case Word::hostCancel:
        return "Esc: cancel";

    case Word::roundNextCaption:
        return "Enter: next round";
    case Word::resultPlayerWins:
        return "Player {1} wins the match";
    case Word::resultComputerWins:
        return "The computer wins the match";
    case Word::resultScore:
        // {1} is the whole score with its colon: "3:1" gives "Score 3:1". resultTime takes m:ss:
        // "2:05" gives "Match time 2:05".
        return "Score {1}";
    case Word::resultTime:
        return "Match time {1}";
    case Word::resultKeys:
        return "Enter: menu, R: rematch";

    case Word::menuComputerLevel:
        // {1} takes one of the three menu level words that follow, e.g. "level: hard". The options
        // screen uses levelEasy to levelHard, which are separate entries.
        return "level: {1}";
    case Word::menuLevelEasy:
        return "easy";
    case Word::menuLevelNormal:
        return "normal";
    case Word::menuLevelHard:
        return "hard";
    case Word::helpCaptionControls:
        // Each help caption's arrow points at the other page: this one at all keys,
        // helpCaptionAllKeys back to the controls.
        return "Help — → all keys";
    case Word::helpCaptionAllKeys:
        return "Help — ← controls";
    case Word::helpAllKeysTitle:
        return "All keys";
    case Word::helpPlayerKeys:
        // {1} is the player and {2} that player's keys. A filled helpKeyBomb is one item of that
        // {2}.
        return "Player {1}: {2}";
    case Word::helpKeyBomb:
        return "bomb {1}";
    case Word::helpPadRun:
        return "Gamepad: d-pad to run, A/B: bomb";
    case Word::helpPadButtons:
        return "Gamepad: Start as Enter, Back as Esc";
    case Word::helpEsc:
        return "Esc: pause in a battle, else back";
    case Word::helpEnter:
        return "Enter: choose, next round, go on";
    case Word::helpF10:
        return "F10 on the pause: quit to the menu";
    case Word::helpFullscreen:
        return "F11 or Alt+Enter: fullscreen";
    case Word::helpMute:
        return "M: sound off or on";
    case Word::helpRematch:
        return "R after a match: rematch";
    case Word::helpComputer:
        return "Computer: the COMPUTER entry, ◄ ► its level";
    case Word::helpPageBack:
        return "← controls      Esc: menu";
    case Word::replaysTitle:
        return "Replays";
    case Word::replaysNone:
        return "No replays yet";
    case Word::replaysPlayer:
        return "Player {1}";
    // replaysPlayer and replaysPad take 1 or 2. replaysComputer is for a replay that does not name
    // the level; the three after it are for one that does.
    case Word::replaysPad:
        return "Pad {1}";
    case Word::replaysComputer:
        return "Computer";
    case Word::replaysComputerEasy:
        return "Computer (easy)";
    case Word::replaysComputerNormal:
        return "Computer (normal)";
    case Word::replaysComputerHard:
        return "Computer (hard)";
    case Word::replaysYou:
        return "You";
    case Word::replaysOnlineOpponent:
        return "Online opponent";
    case Word::replaysOnlinePlayer:
        return "Online player";
    case Word::replaysUnknownSide:
        return "Unknown";
    case Word::replaysCutShort:
        return "cut short";
    case Word::replaysBroken:
        return "The file is damaged and cannot be watched";
    case Word::replaysLength:
        // {1} is m:ss: "4:30" gives "4:30 min".
        return "{1} min";
    case Word::replaysKeys:
        return "Enter: watch  Del/\u2190: delete  Esc: back";
    case Word::replaysDeleteQuestion:
        return "Delete this replay?";
    case Word::replaysDeleteFailed:
        return "The replay could not be deleted";
    case Word::watchPaused:
        return "Paused: Space resumes, N: next round";
    case Word::watchFast:
        return "Fast: 4\u00D7";
    case Word::watchEnded:
        return "End of the replay: Esc leaves";
    case Word::optionsTitle:
        return "Options";
    case Word::languageName:
        return "English";
    case Word::optionsLanguage:
        return "Language";
    case Word::optionsComputerLevel:
        return "Computer's level";
    case Word::levelEasy:
        return "easy";
    case Word::levelNormal:
        return "normal";
    case Word::levelHard:
        return "hard";
    case Word::optionsPlayerKey:
        // {1} is the player and {2} a control word from controlUp to controlBomb: "2" and "bomb"
        // give "Player 2: bomb". rebindPrompt takes the same pair.
        return "Player {1}: {2}";
    case Word::controlUp:
        return "up";
    case Word::controlDown:
        return "down";
    case Word::controlLeft:
        return "left";
    case Word::controlRight:
        return "right";
    case Word::controlBomb:
        return "bomb";
    case Word::optionsPad:
        return "Player {1}'s pad";
    case Word::padInOrder:
        return "in order of connection";
    case Word::padAbsent:
        return "{1} (not connected)";
    case Word::optionsVolume:
        return "Volume";
    case Word::optionsSound:
        return "Sound";
    case Word::valueOn:
        return "on";
    case Word::valueOff:
        return "off";
    case Word::optionsScale:
        return "Window scale";
    case Word::optionsFullscreen:
        return "Fullscreen";
    case Word::optionsFit:
        return "Picture size";
    case Word::fitSharp:
        return "fill the screen";
    case Word::fitWhole:
        return "whole scale";
    case Word::optionsInputDelay:
        return "Online input delay";
    case Word::valueMilliseconds:
        // {1} is a number of milliseconds, e.g. "66 ms". valueAutomatic stands in its place when
        // the delay comes from the measured round trip.
        return "{1} ms";
    case Word::valueAutomatic:
        return "auto";
    case Word::optionsUpdateCheck:
        return "Check for updates";
    case Word::optionsReplaysKept:
        return "Replays kept";
    case Word::optionsReplaysNone:
        return "none, not recorded";
    case Word::optionsHintKey:
        return "Enter: new key   Esc: back";
    case Word::optionsHintValue:
        return "\u2190\u2192: change   Esc: back";
    case Word::rebindPrompt:
        return "Press a new key for player {1}: {2}";
    case Word::rebindCancel:
        return "Esc: cancel";
    case Word::keyRefusedPauses:
        return "{1} pauses the game";
    case Word::keyRefusedChooses:
        return "{1} chooses on the menus";
    case Word::keyRefusedLeaves:
        return "{1} ends a paused battle";
    case Word::keyRefusedFullscreen:
        return "{1} switches fullscreen";
    case Word::keyRefusedMutes:
        return "{1} switches the sound off and on";
    case Word::keyRefusedMenu:
        return "{1} chooses on the menu: player 1 cannot have it";
    case Word::keyRefusedTaken:
        // {1} is the key's name, and {2} and {3} are the player and the control word that hold it:
        // "Space", "2", "bomb" give "Space is already player 2's bomb".
        return "{1} is already player {2}'s {3}";
    case Word::keyRefusedUnnamed:
        return "This key has no name the settings can keep";

    case Word::updateQuestion:
        // The \n splits the question over two lines in the box; {1} is the page's version.
        return "The newest version is {1}.\nGo to the page to download it?";
    case Word::updateCaption:
        return "Confirm";
    case Word::yes:
        return "Yes";
    case Word::no:
        return "No";
    case Word::ok:
        return "OK";
    case Word::spectatorHostBusy:
        return "The game at {1} has no seat left for a spectator.";
    case Word::spectatorVersions:
        return "This game is {1} (protocol {2}); the host's is {3} (protocol {4}). Both need "
               "the same version.";
    case Word::spectatorHostLeft:
        return "The host has stopped hosting.";
    case Word::spectatorHostSilent:
        // {1} is a count of seconds, as in onlinePeerSilent.
        return "Nothing has come from the host for {1} seconds.";
    case Word::spectatorConnectionLost:
        return "The connection to the host was lost.";
    case Word::spectatorBadHost:
        return "The host sends what this game cannot accept; watching has stopped.";
    case Word::watchCalling:
        return "Calling {1} to watch";
    case Word::watchWaitingForMatch:
        return "Watching {1}: waiting for the host's match";
    case Word::watchWatching:
        // {1} is where, {2} the match's number and {3} the seconds behind. With "3" and "2" for
        // the last two, the caption ends "· match 3 · 2 s behind".
        return "Watching {1} · match {2} · {3} s behind";
    case Word::watchLeaveKey:
        // Begins with a comma and a space because it is appended to a watch caption.
        return ", Esc leaves";
    case Word::watchBand:
        return "Waiting for the host's match · Esc leaves";
    case Word::watchNumbers:
        // Three numbers: "1200", "1260", "2" give "Frame 1200 shown of 1260 received · 2 s
        // behind".
        return "Frame {1} shown of {2} received · {3} s behind";
    case Word::watchSeriesOver:
        return "The games you watched are over.";
    case Word::onlinePageWatchKeys:
        return "Tab on the field, W on a game: watch it";
    case Word::hostSpectators:
        return "{1} watching";
    case Word::onlinePageRoundTrip:
        return "{1} ms";
    case Word::onlinePageRecent:
        return "Joined lately:";
    case Word::onlinePageRecentKeys:
        return "Enter: join, Delete: forget, Esc: back";
    case Word::onlineJoiningLink:
        // {1} is the round trip in ms and {2} the loss in percent: "48" and "0" give "round trip
        // 48 ms, loss 0%".
        return "round trip {1} ms, loss {2}%";
    }
    // Reached only by a value that matches no case above. The empty view it returns fills to an
    // empty string.
    return {};
}

} // namespace quorvane
