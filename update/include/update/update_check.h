// The update check run in the background, so that the window's thread never
// waits for the network.
//
// Use from the window layer (all calls but the notify callback on the
// window's thread):
//
//   UpdateCheck updateCheck;                      // lives as long as the window
//
//   // When the window is first shown, once per run:
//   updateCheck.start(hostFromEnvironment(), [] { /* push a user event */ });
//
//   // That event, on the window's thread:
//   if (updateCheck.takeQuestion()) {
//       // Show message() (Windows-1251 bytes; cp1251ToUtf8 in page.h gives
//       // the UTF-8 text, "\n" between its two lines) in a Yes/No box with the
//       // caption "Confirm" that the window's thread does not wait for (the
//       // game asks it in a process of its own), and hand the answer back to
//       // the window's thread (another user event). A box that cannot be shown
//       // counts as No.
//   }
//
//   // The answer's event, on the window's thread:
//   std::string link = updateCheck.answer(yes);
//   if (!link.empty()) { /* open link in the browser */ }
//
//   // Quitting: stop() (or the destructor) ends a request in flight at once.
//   // A question box still open is ended with the game; an answer that comes
//   // after stop() opens nothing.
//
// The notify callback runs on the worker thread, once, when the request has
// ended with a page or a failure (not after stop()); it must only hand the
// news to the window's thread (posting it to the window's loop is fine). takeQuestion() is true
// at most once per run; a failed request, our own version or a stopped check
// never make it true.
#pragma once

#include "update/fetch.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace quorvane::update {

class UpdateCheck {
  public:
    enum class State {
        idle,     // not started
        fetching, // the request is in flight
        question, // the page names another version; the question waits to be asked
        asking,   // the question was taken and waits for its answer
        done,     // over: off, failed, our own version, answered or stopped
    };

    explicit UpdateCheck(FetchBounds bounds = {});
    ~UpdateCheck();
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    // Starts the check for the host (nothing: the check is off and ends at
    // once). Only the first call counts.
    void start(const std::optional<std::string>& host, std::function<void()> notify = {});

    State state() const;
    bool needsQuestion() const { return state() == State::question; }

    // True when the question is to be asked now: the page named another
    // version and the question has not been taken yet. The check then waits
    // for the answer. False ever after, and whenever there is no question.
    bool takeQuestion();

    // The question as the game holds it (Windows-1251 bytes); empty when there
    // is none.
    std::string message() const;

    // The user's answer. Returns the link to open, or "" when there is nothing
    // to open (No, no usable link, no question pending). Ends the check.
    std::string answer(bool yes);

    // Waits until the request has ended (or the check is off or stopped);
    // true when it has.
    bool wait(std::chrono::milliseconds timeout) const;

    // Why the request ended; FetchFailure::none when the page arrived.
    FetchFailure failure() const;

    // Cancels a request in flight and waits for the worker, which ends within
    // a fraction of a second. The check is over afterwards. Not to be called
    // from the notify callback.
    void stop();

  private:
    std::unique_ptr<PageFetch> fetch_;
    mutable std::mutex mutex_;
    mutable std::condition_variable ended_;
    State state_ = State::idle;
    bool stopped_ = false;
    FetchFailure failure_ = FetchFailure::other;
    std::string page_;
    std::string message_;
    std::thread worker_;
};

} // namespace quorvane::update
