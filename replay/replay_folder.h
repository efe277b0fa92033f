// The replay folder: one file per match, named by the local time the match began, the
// newest `keep` kept (the settings' replays.keep). A folder that cannot be made or written, or a
// full disk, never disturbs the game: it is told once on standard error and the match goes on
// unrecorded.
#pragma once

#include "replay/replay_recorder.h"

#include <ctime>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace quorvane {

// How many replays the folder keeps unless the settings say otherwise; the oldest beyond it
// are deleted when a match begins.
constexpr int defaultReplayKeep = 50;

// $XDG_DATA_HOME/quorvane/replays, or ~/.local/share/quorvane/replays when XDG_DATA_HOME is
// unset, empty or not an absolute path; empty when there is no home either.
std::string replayFolder(const char* xdgDataHome, const char* home);
// The same from the environment (and the password database for the home).
std::string replayFolder();

// "2026-12-17_21-04-33.qvr" for the first replay begun in that second, "...-2.qvr" for the
// second, and so on.
std::string replayFileName(const std::tm& localStart, int nth);

// The order of a replay file name in time: its date and time and its number in the second;
// nothing for a name that is not a replay's.
struct ReplayStamp {
    std::string time; // as in the name
    int nth = 1;
    auto operator<=>(const ReplayStamp&) const = default;
};
std::optional<ReplayStamp> replayStamp(const std::string& fileName);

// Deletes all but the newest `keep` replays of the folder, never `spare` (a path) nor a replay
// another running game is writing (it holds a lock on it); files whose names are not a
// replay's are left alone.
void pruneReplays(const std::string& folder, int keep, const std::string& spare = {});

class ReplayFiles final : public ReplaySink {
  public:
    // `folder`: where the replays go, made when missing; `err`: where a failure is told;
    // `keep`: how many replays the folder keeps, the new one among them (0: none, nothing is
    // recorded, and the folder is left as it is).
    ReplayFiles(std::string folder, std::ostream& err, int keep = defaultReplayKeep);
    ~ReplayFiles() override;
    ReplayFiles(const ReplayFiles&) = delete;
    ReplayFiles& operator=(const ReplayFiles&) = delete;

    bool open(std::time_t start) override;
    bool write(std::string_view lines) override;
    void close() override;

    // Called once, with the failure told on `err`, so that the player hears of it too.
    void onFailure(std::function<void()> told) { told_ = std::move(told); }

    // How many replays are kept from the next match on (the options screen's change).
    void setKeep(int keep) { keep_ = keep; }

    // The replay being written, or the last one.
    const std::string& path() const { return path_; }

  private:
    bool fail(const std::string& what, int error);

    std::string folder_;
    std::ostream& err_;
    int keep_;
    int fd_ = -1;
    std::string path_;
    long long written_ = 0; // bytes of whole lines in the file
    bool failureTold_ = false;
    std::function<void()> told_;
};

} // namespace quorvane
