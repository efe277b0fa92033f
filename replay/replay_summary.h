// What the replays list shows of a replay without watching it: when it was played (its file
// name's stamp), the two sides (the header's `# player` lines), the score and how long the
// round clock ran. A replay is outside input: every line is read in bounded memory, a file
// larger than maxSummarisedBytes is not read at all, and a file that is not a replay, or one
// the simulator refuses, is said to be broken instead of summarised.
//
// The score comes from the recorded final dump (its first line, "screen ... wins A B ...");
// a replay cut short (the game killed mid-match) has none, and is then played headlessly by
// the simulator to its last whole line, as `quorvane --replay` would, for the score it reached.
#pragma once

#include "ai/computer_player.h"
#include "replay/replay_folder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

// Far above any real replay (a long match of five rounds writes a few hundred KiB).
inline constexpr std::uintmax_t maxSummarisedBytes = 16 * 1024 * 1024;
// The list keeps at most this many replays, the newest (the folder keeps 50 unless told
// otherwise).
inline constexpr std::size_t maxListedReplays = 1000;

// Who played one side, as the header's `# player N KIND` line says.
struct ReplaySide {
    enum class Kind {
        unknown,  // no such line, or a kind this game does not write
        keyboard, // a player at this machine (its keys, or a pad: the header cannot tell)
        gamepad,
        computer,
        onlineHost, // an online match's host, or the one who joined it
        onlinePeer,
    };
    Kind kind = Kind::unknown;
    std::optional<ai::Level> level; // the computer's, when the header names it
    bool thisMachine = false;       // online: the side played on this machine
    bool watched = false;           // online: the replay was kept by a spectator
    bool operator==(const ReplaySide&) const = default;
};

// One line of the header after "# player N ": its kind.
ReplaySide parseReplaySide(std::string_view kind);

struct ReplaySummary {
    enum class State {
        complete, // ends with its final dump
        cutShort, // no final dump: the score is where the replay stops
        broken,   // unreadable, not a replay, or refused by the simulator
    };
    State state = State::broken;
    ReplaySide sides[2];
    int wins[2] = {0, 0};
    long long seconds = 0; // seconds of the round clock the replay plays
};

// The summary of the replay file at `path`.
ReplaySummary summariseReplay(const std::string& path);

// A replay of the folder: its path, its name's stamp, and the local date and time the stamp
// holds.
struct ReplayEntry {
    std::string path;
    ReplayStamp stamp;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The replays of the folder (the files whose names are a replay's), newest first, at most
// `limit`; none when the folder is missing or cannot be read.
std::vector<ReplayEntry> listReplays(const std::string& folder,
                                     std::size_t limit = maxListedReplays);

} // namespace quorvane
