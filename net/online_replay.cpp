/*
 * Turns an online match's confirmed frames into an ordinary replay. matchBegins opens the writer
 * with both header kinds and writes the entering frame's events. frameConfirmed then writes each
 * later frame's events in order. The replay ends with a state dump, written either by the event
 * that decides the match or by finish. write shares draw and request cursors across one frame's
 * events, so each event writes only the draws and requests noted before its own end marks. held_
 * keeps each player's last record for every tick written.
 */
#include "net/online_replay.h"

#include "game/state_dump.h"

#include <sstream>

namespace quorvane::net {

namespace {

// With player 2, local 0 and host 2 this gives "online host (watched)"; with player 1, local 2 and
// host 1 just "online host".
std::string kindOf(int player, int localPlayer, int hostPlayer) {
    std::string kind = player == hostPlayer ? "online host" : "online peer";
    if (localPlayer == 0)
        kind += " (watched)"; // a spectator's: neither side was played here
    else if (player == localPlayer)
        kind += " (this machine)";
    return kind;
}

// A noted request, carried out on the log as the screens sent it.
void replay(RequestLog& log, const FrameNotes::Noted& r) {
    using Request = FrameNotes::Request;
    // Each noted request maps to one RequestLog call; timerOn and timerOff share switchTimer, the
    // flag telling which was noted.
    switch (r.what) {
    case Request::cue:
        log.playCue(static_cast<Cue>(r.value));
        break;
    case Request::timerOn:
    case Request::timerOff:
        log.switchTimer(static_cast<TimerId>(r.value), r.what == Request::timerOn);
        break;
    case Request::header:
        log.drawHeader();
        break;
    case Request::banner:
        log.drawRoundBanner(static_cast<Banner>(r.value));
        break;
    case Request::menuOrHelp:
        log.drawMenuOrHelp();
        break;
    case Request::pauseBand:
        log.drawPauseBand();
        break;
    case Request::close:
        log.closeWindow();
        break;
    }
}

} // namespace

// A local player other than 1 or 2 is taken as 0, a spectator; a host player other than 2 is taken
// as 1.
OnlineReplay::OnlineReplay(int localPlayer, ReplaySink& sink, ReplayRecorder::Clock now,
                           int hostPlayer)
    : localPlayer_(localPlayer == 1 || localPlayer == 2 ? localPlayer : 0),
      hostPlayer_(hostPlayer == 2 ? 2 : 1), now_(std::move(now)), writer_(sink) {}

// When the writer does not begin, none of the entering frame's events are written.
void OnlineReplay::matchBegins(const FrameNotes& enter) {
    if (!writer_.begin(now_(), kindOf(1, localPlayer_, hostPlayer_),
                       kindOf(2, localPlayer_, hostPlayer_)))
        return;
    // The cursors start at zero for each frame's notes and move forward only through write, so
    // each draw and request is written once.
    std::size_t draw = 0, request = 0;
    for (std::size_t e = 0; e < enter.events.size(); ++e)
        if (write(enter, e, draw, request))
            over_ = true; // cannot happen: the match has just begun
}

bool OnlineReplay::write(const FrameNotes& notes, std::size_t event, std::size_t& draw,
                         std::size_t& request) {
    const FrameNotes::Event& e = notes.events[event];
    // The draws and requests noted before this event's end marks belong to it and go out before
    // the event itself.
    for (; draw < e.drawsEnd; ++draw)
        writer_.drew(notes.draws[draw]);
    for (; request < e.requestsEnd; ++request)
        replay(log_, notes.requests[request]);
    switch (e.kind) {
    case FrameNotes::Kind::key:
        writer_.keyDown(e.key);
        break;
    case FrameNotes::Kind::second:
        writer_.second();
        break;
    case FrameNotes::Kind::tick:
        // A record is taken only for a living player, so a dead player's held_ entry keeps its
        // last value, as the screens hold it.
        for (std::size_t p = 0; p < 2; ++p)
            if (e.alive[p])
                held_[p] = e.records[p];
        writer_.ticked(held_[0], held_[1]);
        break;
    }
    // The writer tells whether this event ends the match; the caller then stops writing.
    return writer_.afterEvent(e.screenAfter, e.decidedAfter, log_.closed,
                              e.kind == FrameNotes::Kind::second);
}

void OnlineReplay::frameConfirmed(const FrameNotes& notes, const MatchState& after) {
    // Once the match is over, later confirmed frames are ignored, so the dump is written only
    // once.
    if (!writer_.recording() || over_)
        return;
    ++frames_;
    std::size_t draw = 0, request = 0;
    for (std::size_t e = 0; e < notes.events.size(); ++e) {
        if (write(notes, e, draw, request)) {
            // The events after the one that ended the match change nothing a replay shows:
            // the menu takes no more keys, and a decided round stops both timers.
            over_ = true;
            finishWith(after);
            return;
        }
    }
}

void OnlineReplay::finish(const MatchState& confirmed) {
    finishWith(confirmed);
}

void OnlineReplay::finishWith(const MatchState& st) {
    if (!writer_.recording())
        return;
    // Every draw written has been taken: the simulator has none left.
    std::ostringstream dump;
    // The dump uses the last held records and the request log built up while writing.
    writeDump(dump, st, held_[0], held_[1], log_, 0);
    writer_.finish(held_[0], held_[1], dump.str());
}

} // namespace quorvane::net
