/*
 * Summarises a replay file for the replays list and lists the replay files of a folder.
 * summariseReplay scans the file once with ScriptReader: `# player` comment lines before the first
 * command give the sides (headerSide, parseReplaySide), each command's first word must be one the
 * simulator handles, `second` commands are added up, and the comment line just after the last
 * `dump` gives the wins (dumpWins). Only when no such line gave the wins is the file opened again
 * and played through a Simulator for its score. listReplays reads the folder's stamped names and
 * keeps only the newest `limit` as it goes.
 */
#include "replay/replay_summary.h"

#include "replay/simulator.h"
#include "replay/verify.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace quorvane {

namespace fs = std::filesystem;

namespace {

// Splits on spaces and tabs only, so a '\r' stays inside a word. The views point into `text`,
// which must outlive them. For example, " a\tbc " gives "a" and "bc", and empty text gives no
// words.
std::vector<std::string_view> wordsOf(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t')
            ++end;
        if (end > i)
            words.push_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

// A small number written in decimal digits alone; nothing for anything else.
std::optional<int> smallNumber(std::string_view word, int most) {
    // The four-digit cap keeps `value` at 9999 or below, so it cannot overflow before the `most`
    // check. For example, "0042" with most 99 gives 42, and "100" gives nothing.
    if (word.empty() || word.size() > 4)
        return std::nullopt;
    int value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > most)
        return std::nullopt;
    return value;
}

bool isCommand(std::string_view word) {
    // The same names Simulator::execute handles itself. A command only an extraCommand handler
    // knows makes the file count as not a replay.
    static constexpr std::string_view commands[] = {"draws", "down",   "up",   "input",
                                                    "tick",  "second", "dump", "computer"};
    return std::find(std::begin(commands), std::end(commands), word) != std::end(commands);
}

// "# player N KIND": the side it names, N (1 or 2) set; false for any other line.
bool headerSide(std::string_view line, int& player, ReplaySide& side) {
    static constexpr std::string_view prefix = "# player ";
    // Both a digit and a space must follow the prefix, so "# player 12 x" and "# player 1" are
    // refused. Empty kind text after "N " still returns true, with an unknown side.
    if (!line.starts_with(prefix) || line.size() < prefix.size() + 2)
        return false;
    const char n = line[prefix.size()];
    if ((n != '1' && n != '2') || line[prefix.size() + 1] != ' ')
        return false;
    player = n - '0';
    side = parseReplaySide(line.substr(prefix.size() + 2));
    return true;
}

// The final dump's first line, "screen S menu M wins A B clock ...": the wins.
bool dumpWins(std::string_view line, int (&wins)[2]) {
    if (!line.starts_with("# "))
        return false;
    const std::vector<std::string_view> words = wordsOf(line.substr(2));
    // For example, "# screen 2 menu 0 wins 3 1 clock ..." gives the words
    // screen,2,menu,0,wins,3,1,... and so wins {3, 1}. `wins` is written only when both numbers
    // parse, so a failed line leaves it as it was.
    if (words.size() < 6 || words[0] != "screen" || words[2] != "menu" || words[4] != "wins")
        return false;
    const std::optional<int> one = smallNumber(words[5], 99);
    const std::optional<int> two = words.size() > 6 ? smallNumber(words[6], 99) : std::nullopt;
    if (!one || !two)
        return false;
    wins[0] = *one;
    wins[1] = *two;
    return true;
}

} // namespace

// A trailing "(this machine)" or the "(watched)" of a three-word online line is noted and removed
// before the kind is matched. So "online host (this machine)" gives onlineHost with thisMachine
// set. Only the online kinds accept thisMachine; "keyboard (this machine)" is unknown.
ReplaySide parseReplaySide(std::string_view kind) {
    ReplaySide side;
    std::vector<std::string_view> words = wordsOf(kind);
    if (words.size() >= 2 && words[words.size() - 2] == "(this" && words.back() == "machine)") {
        side.thisMachine = true;
        words.resize(words.size() - 2);
    } else if (words.size() == 3 && words[0] == "online" && words.back() == "(watched)") {
        side.watched = true; // a spectator's replay
        words.resize(2);
    }
    if (words.size() == 1 && words[0] == "keyboard" && !side.thisMachine) {
        side.kind = ReplaySide::Kind::keyboard;
    } else if (words.size() == 1 && words[0] == "gamepad" && !side.thisMachine) {
        side.kind = ReplaySide::Kind::gamepad;
    } else if (!words.empty() && words.size() <= 2 && words[0] == "computer" && !side.thisMachine) {
        side.kind = ReplaySide::Kind::computer;
        ai::Level level{};
        // A level that does not parse leaves the side a computer with no level, not unknown.
        if (words.size() == 2 && ai::parseLevel(words[1], level))
            side.level = level;
    } else if (words.size() == 2 && words[0] == "online" && words[1] == "host") {
        side.kind = ReplaySide::Kind::onlineHost;
    } else if (words.size() == 2 && words[0] == "online" && words[1] == "peer") {
        side.kind = ReplaySide::Kind::onlinePeer;
    }
    // Clears the flags set by a marker, so every unrecognised kind compares equal to ReplaySide{}.
    if (side.kind == ReplaySide::Kind::unknown)
        side = ReplaySide{};
    return side;
}

ReplaySummary summariseReplay(const std::string& path) {
    ReplaySummary summary;
    std::error_code error;
    // A missing path, a folder or a stat error leaves the default state, broken.
    if (!fs::is_regular_file(path, error))
        return summary;
    const std::uintmax_t size = fs::file_size(path, error);
    // The size is checked before opening, so an oversized file is never read.
    if (error || size > maxSummarisedBytes)
        return summary;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return summary;

    ScriptReader reader(file);
    bool commandSeen = false;  // the header's comments are behind
    bool afterDump = false;    // a `dump` has come
    bool commandAfter = false; // ... and a command after it (refused unless another dump follows)
    bool dumpLineNext = false; // the next comment line is the dump's first
    bool winsRecorded = false; // ... and it gave the wins
    long long seconds = 0;
    while (reader.next()) {
        const std::string& line = reader.line();
        if (reader.comment()) {
            // The rest of an overlong comment is skipped, so the next read starts on a fresh line.
            // A comment line the input ends without a break on is left out, even the dump's first
            // line; the score then comes from playing.
            if (reader.longer())
                reader.readRest();
            if (reader.unended())
                break;
            int player = 0;
            ReplaySide side;
            // Only header lines before the first command count, so `# player` text inside a dump
            // is ignored. player is 1 or 2 here, so the index is 0 or 1.
            if (!commandSeen && headerSide(line, player, side))
                summary.sides[player - 1] = side;
            if (dumpLineNext)
                winsRecorded = dumpWins(line, summary.wins);
            // Only the comment line right after a `dump` is tried; any later comment clears the
            // flag.
            dumpLineNext = false;
            continue;
        }
        if (reader.longer())
            return summary; // no command line is this long: not a replay
        if (reader.unended())
            break; // cut in the middle of writing: left out, as the playback does
        const std::vector<std::string_view> words = wordsOf(line);
        if (words.empty())
            continue;
        if (!isCommand(words[0]))
            return summary; // the simulator refuses it
        commandSeen = true;
        dumpLineNext = false;
        // Each dump clears the wins found after an earlier one, so only the last dump's line can
        // make the summary complete.
        if (words[0] == "dump") {
            afterDump = dumpLineNext = true;
            commandAfter = winsRecorded = false;
            continue;
        }
        // Set by any command after a dump and cleared by the next dump. Ending with it set makes
        // the file broken; a file with no dump at all never sets it.
        commandAfter = afterDump;
        // `second` with no count is one second. The count is parsed as the simulator parses it, so
        // "second 0x10" adds 16, and a malformed count makes the file broken.
        if (words[0] == "second") {
            long long n = 1;
            if (words.size() > 2)
                return summary;
            if (words.size() == 2) {
                try {
                    n = parseNumber(std::string(words[1]), false);
                } catch (const SimError&) {
                    return summary;
                }
                if (n > 1'000'000'000)
                    return summary;
            }
            // The total is capped at 10^12 seconds, whatever the number of lines.
            seconds = std::min(seconds + n, 1'000'000'000'000LL);
        }
    }
    if (reader.bad() || commandAfter)
        return summary; // a replay ends with its dump
    summary.seconds = seconds;
    if (winsRecorded) {
        summary.state = ReplaySummary::State::complete;
        return summary;
    }
    // No final dump: the score is where the replay stops, which only playing it tells.
    std::ifstream again(path, std::ios::binary);
    if (!again)
        return summary;
    Simulator sim;
    if (playReplay(again, sim).fault)
        return summary;
    summary.wins[0] = sim.screens.st.wins1;
    summary.wins[1] = sim.screens.st.wins2;
    summary.state = ReplaySummary::State::cutShort;
    return summary;
}

std::vector<ReplayEntry> listReplays(const std::string& folder, std::size_t limit) {
    std::vector<ReplayEntry> found;
    const auto newestFirst = [](const ReplayEntry& a, const ReplayEntry& b) {
        return a.stamp > b.stamp;
    };
    // Partial selection puts the `limit` newest stamps first, unordered, then drops the rest.
    const auto keepNewest = [&] {
        if (found.size() <= limit)
            return;
        std::nth_element(found.begin(), found.begin() + static_cast<long>(limit), found.end(),
                         newestFirst);
        found.resize(limit);
    };
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return found;
    // The list is trimmed whenever it reaches 2 * limit + 1 entries, so memory stays near twice
    // the limit. For example, with limit 1000 it is cut back to 1000 at 2001. With limit 0, every
    // entry is dropped at once.
    for (; it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::optional<ReplayStamp> stamp = replayStamp(name);
        std::error_code typeError;
        // A type check that fails counts as not a regular file, and the entry is skipped.
        if (!stamp || !it->is_regular_file(typeError))
            continue;
        ReplayEntry entry{it->path().string(), *stamp};
        // "YYYY-MM-DD_HH-MM-SS", every d a digit (replayStamp).
        const auto field = [&](std::size_t at, std::size_t digits) {
            int value = 0;
            for (std::size_t i = at; i < at + digits; ++i)
                value = value * 10 + (stamp->time[i] - '0');
            return value;
        };
        entry.year = field(0, 4);
        entry.month = field(5, 2);
        entry.day = field(8, 2);
        entry.hour = field(11, 2);
        entry.minute = field(14, 2);
        entry.second = field(17, 2);
        found.push_back(std::move(entry));
        if (found.size() >= 2 * limit + 1)
            keepNewest();
    }
    keepNewest();
    // Orders the kept entries, which the selection left unordered.
    std::sort(found.begin(), found.end(), newestFirst);
    return found;
}

} // namespace quorvane
