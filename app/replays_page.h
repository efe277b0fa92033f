// The replays page: the recorded matches of the replay folder, newest first, each with its
// date and time, the two sides, the score and the length. Up and Down choose (no wrap at the
// ends; the list scrolls with the choice), Enter watches the chosen replay, Delete asks
// "delete this replay?" on the page and, on Yes, removes the file; Esc goes back.
//
// A pad sends only the arrows, Enter and Esc, so Left (from a pad or the keyboard) asks for the
// deletion as Delete does; the question stands on the page with No chosen at first (Left and
// Right choose, Enter answers, Esc is No), so neither key deletes anything by itself.
//
// The summaries (replay_summary.h) are read when a row is first drawn and kept, so a long
// folder opens at once; a replay that cannot be read says so on its row, and Enter on it
// watches nothing.
#pragma once

#include "app/page.h"
#include "replay/replay_summary.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quorvane::app {

// What the page asks of the program.
class ReplaysPageHost {
  public:
    virtual ~ReplaysPageHost() = default;
    // Enter on a replay: watch the file at `path` (the program checks it with loadScript and
    // shows it; the page is left as it is, for the way back).
    virtual void watch(const std::string& path) = 0;
    // Esc: back to the menu.
    virtual void back() = 0;
    // Removes the replay file after the player said Yes; false when it could not be removed
    // (the page says so). The file system's own by default.
    virtual bool removeReplay(const std::string& path);
};

// What a replay's row says, in the words given.
struct ReplayRow {
    std::string date;   // "17.12.2026 21:04" or "2026-12-17 21:04"; "(cut short)" after it
    std::string score;  // "5:3", player 1's wins first; empty for a broken replay
    std::string sides;  // "Player 1 – Computer (hard)", or the replay's fault
    std::string length; // "4:12 min" (beside the score); empty for a broken replay
    bool broken = false;
};
ReplayRow describeReplay(const ReplayEntry& entry, const ReplaySummary& summary,
                         const Words& words);

class ReplaysPage final : public Page {
  public:
    // The keyboard's Delete key (its virtual-key code).
    static constexpr std::uint16_t deleteKey = 0x2E;
    // Rows on the page at once, and the height of one.
    static constexpr int visibleRows = 6;
    static constexpr int rowHeight = 34;

    // Reads the folder at once (refresh).
    ReplaysPage(std::string folder, ReplaysPageHost& host);

    // Reads the folder again, e.g. when the page is shown after a match or a replay: the
    // choice stays on the same replay while it is there, the question and a message go.
    void refresh();

    void key(const KeyInput& input) override;
    void draw(Picture& picture, const OverlayArt& art) const override;

    const std::vector<ReplayEntry>& replays() const { return entries_; }
    int chosen() const { return chosen_; }
    int firstShown() const { return first_; }
    // The deletion's question is on the page; Yes is chosen in it.
    bool asking() const { return asking_; }
    bool yesChosen() const { return yes_; }
    // The message in place of the keys (a deletion failed, a broken replay chosen); none: empty.
    bool failed() const { return failure_ != Failure::none; }
    // The summary of the replay at `index` of replays(), read once.
    const ReplaySummary& summary(std::size_t index) const;

  private:
    enum class Failure { none, notDeleted, broken };
    void choose(int index);
    void answer();

    std::string folder_;
    ReplaysPageHost& host_;
    std::vector<ReplayEntry> entries_;
    int chosen_ = 0;
    int first_ = 0;
    bool asking_ = false;
    bool yes_ = false;
    Failure failure_ = Failure::none;
    mutable std::map<std::string, ReplaySummary> summaries_; // by path
};

} // namespace quorvane::app
